#!/usr/bin/env python3
"""The desktop entry `cmake --install` writes: its Exec line names the
launcher by its absolute path under the prefix given at install time, so a
login PATH without that prefix's bin/ (Debian's ~/.profile adds ~/.local/bin
only if it existed at login) still starts the game.

    desktop_entry_test.py BUILD_DIR

Installed under a prefix with a space, a percent sign and a dollar sign,
the Exec line is read back as a desktop would (the desktop entry format's
quoting), and run with the launcher's --version passed on.
"""

import os
import subprocess
import sys
import tempfile

import harness
from harness import Failure

ENTRY = "share/applications/org.quorvalent.Tennis.desktop"


def string_value(raw):
    """A desktop entry's string value: \\s \\n \\t \\r \\\\ undone."""
    out, i = "", 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw):
            out += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i + 1],
                                                                             raw[i:i + 2])
            i += 2
        else:
            out += raw[i]
            i += 1
    return out


def exec_arguments(value):
    """The Exec key's arguments: double quotes group, and inside them \\ escapes
    " ` $ and \\; %% is a percent sign."""
    args, current, quoted, started, i = [], "", False, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value) and value[i + 1] in "\"`$\\":
            current += value[i + 1]
            i += 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                args.append(current)
            current, started = "", False
        elif c == "%" and value[i + 1:i + 2] == "%":
            current += "%"
            started = True
            i += 1
        else:
            current += c
            started = True
        i += 1
    if started:
        args.append(current)
    return args


def main():
    build = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "my 100% $HOME")
        r = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise Failure(f"cmake --install failed: {r.stderr.strip()[-400:]}")
        lines = open(os.path.join(prefix, ENTRY), encoding="utf-8").read().splitlines()
        execs = [line[len("Exec="):] for line in lines if line.startswith("Exec=")]
        if len(execs) != 1:
            raise Failure(f"the entry has {len(execs)} Exec lines")
        args = exec_arguments(string_value(execs[0]))
        launcher = os.path.join(prefix, "bin", "quorvalent-tennis-launcher")
        if args != [launcher]:
            raise Failure(f"Exec={execs[0]} reads as {args}, not [{launcher!r}]")
        harness.log(f"ok: Exec={execs[0]} names {launcher}")
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        r = subprocess.run([*args, "--version"], env={"PATH": "/usr/bin:/bin", "HOME": home},
                           cwd=home, capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or not r.stdout.startswith("Quorvalent Tennis "):
            raise Failure(f"the Exec line with a login PATH: status {r.returncode}, "
                          f"{r.stdout!r} {r.stderr!r}")
        harness.log(f"ok: run with PATH=/usr/bin:/bin it starts the game: {r.stdout.strip()!r}")


if __name__ == "__main__":
    harness.main("desktop_entry", main)
