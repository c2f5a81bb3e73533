#!/usr/bin/env python3
"""Every build option the README, docs/, packaging/ and scripts/ tell a
reader to pass as -DTENNIS_... is one the project's CMake files define (a
cache variable or an option), so a renamed option cannot leave its old name
in the instructions.

    build_options_test.py
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Where the instructions are; the project's own prefix and the one it had before.
TEXTS = ("README.md", "docs", "packaging", "scripts")
MENTION = re.compile(r"-D((?:TENNIS|QT)_[A-Z0-9_]+)=")
DEFINED = re.compile(r"\b(?:set\(\s*(\w+)\b[^)]*\bCACHE\b|option\(\s*(\w+)\b)", re.S)


def files(top, keep):
    for folder, dirs, names in os.walk(top):
        dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
        for name in names:
            if keep(name):
                yield os.path.join(folder, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main():
    defined = set()
    for path in files(ROOT, lambda n: n == "CMakeLists.txt" or n.endswith(".cmake")):
        for m in DEFINED.finditer(read(path)):
            defined.add(m.group(1) or m.group(2))
    texts = []
    for entry in TEXTS:
        path = os.path.join(ROOT, entry)
        texts += [path] if os.path.isfile(path) else files(path, lambda n: True)
    unknown = []
    for path in texts:
        for number, line in enumerate(read(path).splitlines(), 1):
            for m in MENTION.finditer(line):
                if m.group(1) not in defined:
                    unknown.append(f"{os.path.relpath(path, ROOT)}:{number}: -D{m.group(1)}")
    if "TENNIS_INSTALL_GAMESDIR" not in defined:
        unknown.append("the CMake files define no TENNIS_INSTALL_GAMESDIR: is the pattern stale?")
    for line in unknown:
        print(f"FAIL: {line} is no option of the build", file=sys.stderr)
    return 1 if unknown else 0


if __name__ == "__main__":
    sys.exit(main())
