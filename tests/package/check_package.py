#!/usr/bin/env python3
"""Checks the Debian package that the package preset builds, as a distribution
would before taking it: what it holds, and what the desktop's and Debian's own
validators say of its files.

    check_package.py DEB

Needs dpkg-deb, desktop-file-validate, appstreamcli, man and lintian
(scripts/package installs them). A test of the package preset
(packaging/CMakeLists.txt).
"""

import argparse
import gzip
import os
import re
import struct
import subprocess
import tempfile

import harness
from harness import Failure

APP_ID = "org.quorvalent.Tennis"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
DOC = "usr/share/doc/quorvalent-tennis/"
# The folder the README links to, installed beside it.
DOCS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs")

# The key scripts of tools/replay/scripts/, which the manual pages name.
EXAMPLE_SCRIPTS = ("menu-then-quit", "training", "two-player", "wall-game")

# Everything a player's machine gets, as installed with the prefix /usr.
EXPECTED = [
    "usr/games/quorvalent-tennis",
    "usr/games/quorvalent-tennis-launcher",
    "usr/bin/quorvalent-replay",
    "usr/bin/quorvalent-record",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    "usr/share/man/man6/quorvalent-tennis.6.gz",
    "usr/share/man/man6/quorvalent-tennis-launcher.6.gz",
    "usr/share/man/man1/quorvalent-replay.1.gz",
    "usr/share/man/man1/quorvalent-record.1.gz",
    DOC + "README.md",
    DOC + "copyright",
    DOC + "changelog.gz",
] + [DOC + f"examples/{name}.keys" for name in EXAMPLE_SCRIPTS] + [
    DOC + "docs/" + os.path.relpath(os.path.join(folder, name), DOCS_DIR)
    for folder, _, names in os.walk(DOCS_DIR) for name in names] + [
    f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES]

# The libraries the game is linked with, which the computed dependencies name.
RUNTIME_LIBRARIES = ("libsdl2-2.0-0", "libpng16-16", "libstdc++6", "libc6")


class Checks:
    def __init__(self):
        self.passed, self.failed = 0, 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failed += 1
            print(f"FAILED: {what}" + (f": {detail}" if detail else ""))
        return ok


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("deb")
    args = parser.parse_args()
    c = Checks()

    fields = {}
    for name in ("Package", "Version", "Section", "Depends", "Description"):
        fields[name] = run("dpkg-deb", "-f", args.deb, name).stdout.strip()
    c.check(fields["Section"] == "games", "Section is games", fields["Section"])
    depends = {d.strip().split(" ")[0] for d in fields["Depends"].split(",") if d.strip()}
    missing_libs = [lib for lib in RUNTIME_LIBRARIES if lib not in depends]
    c.check(not missing_libs, "Depends names the runtime libraries (computed by dpkg-shlibdeps)",
            f"missing {missing_libs} in {fields['Depends']!r}")
    c.check(len(fields["Description"].splitlines()) > 5, "the description has a long part")

    listing = run("dpkg-deb", "-c", args.deb).stdout.splitlines()
    # "mode owner size date time ./path[ -> target]"
    paths = {re.split(r" -> ", line.split(None, 5)[5])[0].removeprefix("./") for line in listing}
    missing = [p for p in EXPECTED if p not in paths]
    c.check(not missing, f"the package holds all {len(EXPECTED)} installed files", f"missing {missing}")

    with tempfile.TemporaryDirectory() as root:
        subprocess.run(["dpkg-deb", "-x", args.deb, root], check=True)
        path = lambda p: os.path.join(root, p)  # noqa: E731

        for n in ICON_SIZES:
            icon = f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png"
            if os.path.exists(path(icon)):
                size = png_size(path(icon))
                c.check(size == (n, n), f"{icon} is {n}x{n}", f"it is {size}")

        desktop = path(f"usr/share/applications/{APP_ID}.desktop")
        if os.path.exists(desktop):
            r = run("desktop-file-validate", desktop)
            c.check(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate",
                    (r.stdout + r.stderr).strip())
            entry = dict(line.rstrip("\n").split("=", 1) for line in open(desktop, encoding="utf-8")
                         if "=" in line)
            program = entry.get("Exec", "").split()[0] if entry.get("Exec") else ""
            c.check(program == "/usr/games/quorvalent-tennis-launcher"
                    and os.access(path(program.lstrip("/")), os.X_OK),
                    f"the desktop entry's Exec ({program}) is the launcher in /usr/games, "
                    f"by its path")
            c.check(entry.get("Icon") == APP_ID, "the desktop entry's Icon is the icons' name")

        metainfo = path(f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        if os.path.exists(metainfo):
            r = run("appstreamcli", "validate", "--no-net", "--no-color", metainfo)
            c.check(r.returncode == 0, "appstreamcli validate", (r.stdout + r.stderr).strip())
            text = open(metainfo, encoding="utf-8").read()
            c.check(f'<release version="{fields["Version"]}"' in text,
                    "the metainfo's release is the package's version")
            c.check("<project_license>MIT</project_license>" in text,
                    "the metainfo names the game's licence")

        for page in ("man6/quorvalent-tennis.6.gz", "man1/quorvalent-replay.1.gz",
                     "man1/quorvalent-record.1.gz"):
            file = path("usr/share/man/" + page)
            if os.path.exists(file):
                r = run("man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", file,
                        env={**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
                c.check(r.returncode == 0 and not r.stderr.strip(),
                        f"man --warnings {page}: no warnings", r.stderr.strip())

        readme = path(DOC + "README.md")
        if os.path.exists(readme):
            # Every relative link of the README (a page, a picture, an anchor
            # of a page) leads to a file the package holds beside it.
            text = open(readme, encoding="utf-8").read()
            targets = {t.split("#")[0] for t in re.findall(r"\]\(([^)\s]+)\)", text)
                       if "://" not in t and not t.startswith(("#", "mailto:"))}
            dead = sorted(t for t in targets if not os.path.exists(path(DOC + t)))
            c.check(not dead, f"the installed README's {len(targets)} relative links resolve",
                    f"dead: {dead}")

        changelog = path(DOC + "changelog.gz")
        if os.path.exists(changelog):
            first = gzip.open(changelog, "rt", encoding="utf-8").readline()
            c.check(first.startswith(f"{fields['Package']} ({fields['Version']})"),
                    "the changelog's latest entry is the package's version", first.strip())
        copyright_file = path(DOC + "copyright")
        if os.path.exists(copyright_file):
            text = open(copyright_file, encoding="utf-8").read()
            c.check("console-setup-linux" in text and "Bolkhovityanov" in text,
                    "the copyright file names the console font's origin and licence")
            c.check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                    "copyright-format/1.0/")
                    and "Files: *\nCopyright: 2026 The Quorvalent Tennis developers\n"
                        "License: Expat\n" in text,
                    "the copyright file is machine-readable and names the game's MIT licence")

    # Lintian's tags, one line each; errors fail the check, the rest are
    # listed (the README says which remain and why).
    r = run("lintian", "--fail-on", "error", "--display-info", "--no-tag-display-limit", args.deb)
    tags = [line for line in r.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    counts = {k: sum(1 for t in tags if t.startswith(k + ":")) for k in "EWI"}
    for tag in tags:
        print("  lintian " + tag)
    c.check(r.returncode == 0 and counts["E"] == 0,
            f"lintian: {counts['E']} errors, {counts['W']} warnings, {counts['I']} info",
            r.stderr.strip()[-500:])

    print(f"package check: {c.passed} passed, {c.failed} failed")
    if c.failed:
        raise Failure(f"{c.failed} of {c.passed + c.failed} checks failed")


if __name__ == "__main__":
    harness.main("package check", main)
