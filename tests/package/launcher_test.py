#!/usr/bin/env python3
"""The desktop entry's launcher: which directory the game is started in.

    launcher_test.py LAUNCHER

A stand-in game beside a copy of the launcher records its current directory
and its arguments, for each case of HOME and XDG_DATA_HOME.
"""

import os
import shutil
import subprocess
import sys
import tempfile

FAKE_GAME = """#!/bin/sh
pwd > "$RECORD"
echo "$#" >> "$RECORD"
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
        for name, extra, expected in cases:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(data, ignore_errors=True)
            os.makedirs(home)
            record = os.path.join(tmp, "record")
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "RECORD": record, **extra}
            result = subprocess.run([os.path.join(links, "quorvalent-tennis-launcher")],
                                    cwd=tmp, env=env, capture_output=True, text=True, timeout=30)
            lines = open(record).read().split("\n") if os.path.exists(record) else []
            if result.returncode != 0 or lines[:2] != [expected, "0"]:
                failures.append(f"{name}: status {result.returncode}, ran in {lines[:1]} with "
                                f"{lines[1:2]} arguments, expected {expected} and none; "
                                f"{result.stderr.strip()}")
            else:
                print(f"ok: {name}: the game runs in {expected}")
            if os.path.exists(record):
                os.remove(record)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
