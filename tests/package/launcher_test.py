#!/usr/bin/env python3
"""The desktop entry's launcher: which folder the game keeps its runs in,
and the arguments it is given.

    launcher_test.py LAUNCHER

A stand-in game beside a copy of the launcher records its arguments, for
each case of HOME and XDG_DATA_HOME, and with arguments of the launcher's
own, which are passed on. How the game keeps the runs in that folder is
the game's own test's (tests/program/results_log_test.cpp, tests/app/).
"""

import os
import shutil
import subprocess
import sys
import tempfile

import harness
from harness import Failure

FAKE_GAME = """#!/bin/sh
pwd > "$RECORD"
for arg in "$@"; do echo "$arg" >> "$RECORD"; done
"""


def main():
    launcher = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        games = os.path.join(tmp, "installed games")
        os.makedirs(games)
        shutil.copy(launcher, os.path.join(games, "quorvalent-tennis-launcher"))
        with open(os.path.join(games, "quorvalent-tennis"), "w") as f:
            f.write(FAKE_GAME)
        os.chmod(os.path.join(games, "quorvalent-tennis"), 0o755)
        # Started through a link elsewhere, as from a PATH entry: the game is
        # found beside the real file.
        links = os.path.join(tmp, "bin")
        os.makedirs(links)
        os.symlink(os.path.join(games, "quorvalent-tennis-launcher"),
                   os.path.join(links, "quorvalent-tennis-launcher"))
        home = os.path.join(tmp, "home")
        data = os.path.join(tmp, "my data")
        default = os.path.join(home, ".local", "share", "quorvalent-tennis")
        cases = [
            ("XDG_DATA_HOME unset", {}, default),
            ("XDG_DATA_HOME empty", {"XDG_DATA_HOME": ""}, default),
            ("XDG_DATA_HOME relative", {"XDG_DATA_HOME": "rel"}, default),
            ("XDG_DATA_HOME absolute, with a space", {"XDG_DATA_HOME": data},
             os.path.join(data, "quorvalent-tennis")),
        ]
        passed_on = [[], ["--speed", "3", "an argument with spaces"]]
        for (name, extra, expected), args in [(c, a) for c in cases for a in passed_on]:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(data, ignore_errors=True)
            os.makedirs(home)
            record = os.path.join(tmp, "record")
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "RECORD": record, **extra}
            result = subprocess.run([os.path.join(links, "quorvalent-tennis-launcher"), *args],
                                    cwd=tmp, env=env, capture_output=True, text=True, timeout=30)
            lines = open(record).read().split("\n")[:-1] if os.path.exists(record) else []
            wanted = [tmp, "--closing-screen", "--error-box", "--keep-runs", expected, *args]
            if result.returncode != 0 or lines != wanted or result.stderr:
                failures.append(f"{name}, arguments {args}: status {result.returncode}, "
                                f"recorded {lines}, expected {wanted}; {result.stderr.strip()}")
            else:
                print(f"ok: {name}, arguments {args}: the game keeps its runs in {expected}")
            if os.path.exists(record):
                os.remove(record)
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        raise Failure(f"{len(failures)} cases failed")


if __name__ == "__main__":
    harness.main("package_launcher", main)
