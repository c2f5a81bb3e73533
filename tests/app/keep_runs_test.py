#!/usr/bin/env python3
"""The real game's --keep-runs DIR and --error-box, as the desktop's launcher
starts it.

    keep_runs_test.py GAME keep|box --work DIR

keep (no display needed: the game stops at its screen, after the log is
made): the folder is made, the last run's lines are kept under their time,
a log another program or a game holds is left alone and said to be so, a
folder that cannot be made stops the start.

box (under Xvfb): a start that fails shows its reason in a message box,
found by its title, as well as on standard error, and the game ends once
it is closed; without --error-box, or with standard error on a terminal,
there is no box and the game ends at once.
"""

import argparse
import fcntl
import os
import pty
import re
import subprocess
import sys
import time

import harness
from harness import x11

BOX_TITLE = "Quorvalent Tennis cannot start"
# 20 December 2026, 15:56:42 local time.
LAST_LINE = time.mktime((2026, 12, 20, 15, 56, 42, 0, 0, -1))
KEPT = "tennis-2026-12-20-155642.dat"
PREFIX = "Quorvalent Tennis: "


def no_display():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run_game(game, args, cwd, env, timeout=60, stderr=subprocess.PIPE):
    return subprocess.run([game, *args], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=stderr,
                          timeout=timeout)


def keep(game, case):
    elsewhere = case.path("started here")
    os.makedirs(elsewhere)
    runs = case.path("my data", "quorvalent-tennis")

    # A folder not there yet is made, and the game writes there only.
    r = run_game(game, ["--keep-runs", runs], elsewhere, no_display())
    if case.check(r.returncode == 1 and sorted(os.listdir(runs)) == ["tennis.dat"]
                  and os.listdir(elsewhere) == [],
                  f"a new folder: status {r.returncode}, it holds {sorted(os.listdir(runs))}, "
                  f"the current directory {os.listdir(elsewhere)}"):
        harness.log("ok: a new folder is made and tennis.dat created in it")

    log = os.path.join(runs, "tennis.dat")
    with open(log, "wb") as f:
        f.write(b"last run\r\n")
    os.utime(log, (LAST_LINE, LAST_LINE))
    r = run_game(game, ["--keep-runs", runs], elsewhere, no_display())
    kept = os.path.join(runs, KEPT)
    if case.check(os.path.exists(kept) and harness.read_bytes(kept) == b"last run\r\n"
                  and harness.read_bytes(log) == b"",
                  f"the last run: the folder holds {sorted(os.listdir(runs))}"):
        harness.log(f"ok: the last run is kept as {KEPT} and tennis.dat made afresh")
    os.remove(kept)

    # Held by another program one way or the other, or both ways as a game
    # holds it: nothing moves and nothing is emptied.
    for holder, locks, said in (
            ("a record lock (lockf)", ("record",), "it is locked by another program"),
            ("a BSD lock (flock)", ("bsd",), "it is locked by another program"),
            ("a game's two locks", ("bsd", "record"),
             "it is in use by another game running in this directory")):
        with open(log, "ab") as f:
            f.write(b"theirs\r\n")
            if "bsd" in locks:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # A record lock of another process: Python's own would be the
            # game's process's, as far as the system knows, in a child only.
            holder_proc = None
            if "record" in locks:
                holder_proc = subprocess.Popen(
                    [sys.executable, "-c",
                     "import fcntl, sys; f = open(sys.argv[1], 'ab'); "
                     "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB); print('held', flush=True); "
                     "sys.stdin.read()", log],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                holder_proc.stdout.readline()
            try:
                r = run_game(game, ["--keep-runs", runs], elsewhere, no_display())
            finally:
                if holder_proc:
                    holder_proc.stdin.close()
                    holder_proc.wait(timeout=30)
        expected = f'{PREFIX}cannot create the results log "tennis.dat": {said}\n'
        err = r.stderr.decode()
        if case.check(r.returncode == 1 and err == expected
                      and harness.read_bytes(log) == b"theirs\r\n"
                      and sorted(os.listdir(runs)) == ["tennis.dat"],
                      f"{holder}: status {r.returncode}, said {err!r}, the folder holds "
                      f"{sorted(os.listdir(runs))}, expected {expected!r}"):
            harness.log(f"ok: {holder}: {said!r}, nothing moved")
        os.truncate(log, 0)

    in_the_way = case.path("a file")
    open(in_the_way, "w").close()
    r = run_game(game, ["--keep-runs", os.path.join(in_the_way, "runs")], elsewhere, no_display())
    err = r.stderr.decode()
    if case.check(r.returncode == 1 and err.startswith(f'{PREFIX}cannot make the folder "')
                  and err.endswith('" for the results: Not a directory\n')
                  and r.stdout == b"",
                  f"a folder that cannot be made: status {r.returncode}, said {err!r}"):
        harness.log(f"ok: a folder that cannot be made: {err.strip()!r}")


def box_windows(display):
    """The windows on the display with the box's title (xdotool's search
    misses the name SDL's box sets)."""
    r = subprocess.run(["xwininfo", "-display", display, "-root", "-children"],
                       capture_output=True, text=True, timeout=30)
    return [int(m.group(1), 16)
            for m in re.finditer(r'^\s*(0x[0-9a-f]+) "([^"]*)"', r.stdout, re.MULTILINE)
            if m.group(2) == BOX_TITLE]


def box(game, case):
    harness.require_tools(*x11.TOOLS)
    runs = case.path("runs")
    os.makedirs(os.path.join(runs, "tennis.dat"))  # a log that cannot be created
    expected = f'{PREFIX}cannot create the results log "tennis.dat": Is a directory\n'
    with x11.XServer() as server:
        env = {**no_display(), "DISPLAY": server.display}
        args = ["--keep-runs", runs]

        # Asked for, with standard error in a file as from the desktop's menu.
        err_path = case.path("stderr.txt")
        with open(err_path, "wb") as err:
            proc = subprocess.Popen([game, "--error-box", *args], cwd=case.work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=err)
        try:
            windows = harness.wait_for(lambda: box_windows(server.display), 60,
                                       f"a window titled {BOX_TITLE!r}")
            said = harness.read_bytes(err_path).decode()
            case.check(proc.poll() is None and said == expected,
                       f"with the box up: the game ended {proc.poll()}, said {said!r}")
            for window in windows:
                x11.send_delete_window(server.display, window)
            status = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        if case.check(status == 1, f"the box closed: status {status}, expected 1"):
            harness.log(f"ok: the box {BOX_TITLE!r} shows the reason; closed, the game ends "
                        f"with status 1")

        # Not asked for, or a terminal to read standard error on: the game
        # ends on its own, as it always did (a box would hold it).
        r = run_game(game, args, case.work, env)
        case.check(r.returncode == 1 and r.stderr.decode() == expected,
                   f"without --error-box: status {r.returncode}, said {r.stderr!r}")
        main_end, terminal = pty.openpty()
        try:
            r = run_game(game, ["--error-box", *args], case.work, env, stderr=terminal)
        finally:
            os.close(terminal)
        said = b""
        try:
            while True:
                piece = os.read(main_end, 4096)
                if not piece:
                    break
                said += piece
        except OSError:
            pass  # the terminal's other end has closed
        os.close(main_end)
        case.check(r.returncode == 1 and said.replace(b"\r\n", b"\n").decode() == expected,
                   f"--error-box on a terminal: status {r.returncode}, said {said!r}")
        if case.check(not box_windows(server.display), "a box is left on the display"):
            harness.log("ok: without --error-box, or on a terminal, no box and the game ends")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("which", choices=["keep", "box"])
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    game = os.path.abspath(args.game)

    def body():
        case = harness.Case(args.work)
        (keep if args.which == "keep" else box)(game, case)
        case.finish()

    harness.main(f"game {args.which}", body)


if __name__ == "__main__":
    main()
