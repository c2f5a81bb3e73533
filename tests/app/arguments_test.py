#!/usr/bin/env python3
"""The game's command line, as a player's shell runs it: --help and --version
on standard output with status 0, and each mistake one line on standard error
naming --help, with status 2, before anything else (no tennis.dat, no window).

    arguments_test.py GAME
"""

import os
import subprocess
import sys
import tempfile

import harness

MISTAKES = [
    (["--fast"], "unknown option --fast"),
    (["-s", "4"], "unknown option -s"),
    (["--speed"], "--speed needs a number from 1 to 4"),
    (["--speed", "5"], "the speed must be a whole number from 1 to 4, not '5'"),
    (["--speed=0"], "the speed must be a whole number from 1 to 4, not '0'"),
    (["--speed", "fast"], "the speed must be a whole number from 1 to 4, not 'fast'"),
    (["tennis.dat"], "unexpected argument 'tennis.dat': the game takes only options"),
    (["--closing-screen", "--speed", "2", "extra"],
     "unexpected argument 'extra': the game takes only options"),
    (["--\x1b[2J"], "unknown option --\\x1B[2J"),
    (["--host", "70000"], "--host 70000: the port must be a number from 0 to 65535"),
    (["--relay", "7777"], "--relay 7777: a relay is ADDRESS:PORT, both given"),
    (["--join", "http://127.0.0.1:7777/"],
     "--join: a link is http://ADDRESS:PORT/#join=TOKEN, as the host printed it"),
]


def body(game, work):
    case = harness.Case(work)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def run(args):
        dir = tempfile.mkdtemp(dir=case.work)
        r = subprocess.run([game, *args], cwd=dir, env=env, capture_output=True, timeout=30)
        return r.returncode, r.stdout.decode(), r.stderr.decode(), os.listdir(dir)

    for args, message in MISTAKES:
        status, out, err, left = run(args)
        expected = f"quorvalent-tennis: {message} (see quorvalent-tennis --help)\n"
        if case.check(status == 2 and out == "" and err == expected and left == [],
                      f"{args!r}: status {status}, stdout {out!r}, stderr {err!r}, left {left}; "
                      f"expected 2 and {expected!r} alone"):
            harness.log(f"ok: {args!r}: status 2, {err.strip()!r}")
    for args, first in ((["--help"], "usage: quorvalent-tennis"),
                        (["--version"], "Quorvalent Tennis ")):
        status, out, err, left = run(args)
        if case.check(status == 0 and out.startswith(first) and err == "" and left == [],
                      f"{args!r}: status {status}, stdout {out[:60]!r}, stderr {err!r}, "
                      f"left {left}"):
            harness.log(f"ok: {args!r}: status 0, {out.splitlines()[0]!r}")
    case.finish()


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="arguments-") as work:
        status = harness.run("game arguments", lambda: body(os.path.abspath(sys.argv[1]), work))
    sys.exit(status)
