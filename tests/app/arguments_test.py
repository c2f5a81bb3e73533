#!/usr/bin/env python3
"""The game's command line, as a player's shell runs it: --help and --version
on standard output with status 0, and each mistake one line on standard error
naming --help, with status 2, before anything else (no tennis.dat, no window).
The mistakes and their lines are the parser's test's table,
tests/program/command_line_mistakes.txt; here are only the ones the game
finds after the parser, in the values of the network's options.

    arguments_test.py GAME
"""

import os
import re
import subprocess
import sys
import tempfile

import harness

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "program",
                     "command_line_mistakes.txt")

# The values the game itself reads once the line is read.
VALUE_MISTAKES = [
    ([b"--host", b"70000"], b"--host 70000: the port must be a number from 0 to 65535"),
    ([b"--relay", b"7777"], b"--relay 7777: a relay is ADDRESS:PORT, both given"),
    ([b"--join", b"http://127.0.0.1:7777/"],
     b"--join: a link is http://ADDRESS:PORT/#join=TOKEN, as the host printed it"),
]


def unescaped(field):
    """A field of the table as bytes: \\xHH is that byte, \\\\ a backslash."""
    return re.sub(rb"\\(\\|x[0-9A-Fa-f]{2})",
                  lambda m: b"\\" if m.group(1) == b"\\" else bytes([int(m.group(1)[1:], 16)]),
                  field.encode())


def table_mistakes():
    """[(arguments, line)] of the table, each as bytes."""
    with open(TABLE, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f
                if line.strip() and not line.startswith("#")]
    return [([unescaped(a) for a in row[:-1]], unescaped(row[-1])) for row in rows]


def body(game, work):
    case = harness.Case(work)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def run(args):
        dir = tempfile.mkdtemp(dir=case.work)
        r = subprocess.run([game.encode(), *args], cwd=dir, env=env, capture_output=True,
                           timeout=30)
        return r.returncode, r.stdout, r.stderr, os.listdir(dir)

    mistakes = table_mistakes()
    if not mistakes:
        raise harness.Failure(f"no mistakes in {TABLE}")
    for args, message in mistakes + VALUE_MISTAKES:
        status, out, err, left = run(args)
        expected = b"quorvalent-tennis: " + message + b" (see quorvalent-tennis --help)\n"
        if case.check(status == 2 and out == b"" and err == expected and left == [],
                      f"{args!r}: status {status}, stdout {out!r}, stderr {err!r}, left {left}; "
                      f"expected 2 and {expected!r} alone"):
            harness.log(f"ok: {args!r}: status 2, {err.strip()!r}")
    for args, first in (([b"--help"], b"usage: quorvalent-tennis"),
                        ([b"--version"], b"Quorvalent Tennis ")):
        status, out, err, left = run(args)
        if case.check(status == 0 and out.startswith(first) and err == b"" and left == [],
                      f"{args!r}: status {status}, stdout {out[:60]!r}, stderr {err!r}, "
                      f"left {left}"):
            harness.log(f"ok: {args!r}: status 0, {out.splitlines()[0]!r}")
    case.finish()


if __name__ == "__main__":
    with tempfile.TemporaryDirectory(prefix="arguments-") as work:
        status = harness.run("game arguments", lambda: body(os.path.abspath(sys.argv[1]), work))
    sys.exit(status)
