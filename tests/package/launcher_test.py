#!/usr/bin/env python3
"""The desktop entry's launcher: which directory the game is started in, and
the earlier runs' results it keeps there.

    launcher_test.py LAUNCHER

A stand-in game beside a copy of the launcher records its current directory
and its arguments (the closing screen asked for: there is no terminal), for
each case of HOME and XDG_DATA_HOME, and then writes tennis.dat afresh as the
game does.
"""

import errno
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import harness
from harness import Failure

FAKE_GAME = """#!/bin/sh
pwd > "$RECORD"
echo "$*" >> "$RECORD"
printf '%s' "$RESULTS" > tennis.dat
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
            if result.returncode != 0 or lines[:2] != [expected, "--closing-screen"]:
                failures.append(f"{name}: status {result.returncode}, ran in {lines[:1]} with "
                                f"arguments {lines[1:2]}, expected {expected} and the "
                                f"closing screen; {result.stderr.strip()}")
            else:
                print(f"ok: {name}: the game runs in {expected}")
            if os.path.exists(record):
                os.remove(record)
        failures += kept_runs(os.path.join(links, "quorvalent-tennis-launcher"), tmp)
        failures += full_disk(os.path.join(links, "quorvalent-tennis-launcher"), tmp)
        failures += in_use(os.path.join(links, "quorvalent-tennis-launcher"), tmp)
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        raise Failure(f"{len(failures)} cases failed")


KEPT = re.compile(r"tennis-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.dat")


def launch(launcher, tmp, data_home, results):
    """Runs the launcher once; the stand-in game then writes results."""
    record = os.path.join(tmp, "record")
    env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(tmp, "home"), "RECORD": record,
           "XDG_DATA_HOME": data_home, "RESULTS": results}
    result = subprocess.run([launcher], cwd=tmp, env=env, capture_output=True, text=True,
                            timeout=30)
    started = os.path.exists(record)
    if started:
        os.remove(record)
    return result, started


def kept(dir):
    return {name: open(os.path.join(dir, name), newline="").read()
            for name in sorted(os.listdir(dir)) if KEPT.fullmatch(name)}


def kept_runs(launcher, tmp):
    """Each run's lines are kept before the next run starts, named by the
    time of the run's last line; an empty log is not kept."""
    data_home = os.path.join(tmp, "kept runs")
    dir = os.path.join(data_home, "quorvalent-tennis")
    last_line = 1_798_000_000  # the time the stand-in runs wrote their last line
    stamp = time.strftime("%Y-%m-%d-%H%M%S", time.localtime(last_line))
    expected_after = [
        {},
        {f"tennis-{stamp}.dat": "first\r\n"},
        {f"tennis-{stamp}.dat": "first\r\n", f"tennis-{stamp}-2.dat": "second\r\n"},
        {f"tennis-{stamp}.dat": "first\r\n", f"tennis-{stamp}-2.dat": "second\r\n"},
    ]
    failures = []
    for run, (results, expected) in enumerate(zip(["first\r\n", "second\r\n", "", "fourth\r\n"],
                                                  expected_after), 1):
        result, started = launch(launcher, tmp, data_home, results)
        os.utime(os.path.join(dir, "tennis.dat"), (last_line, last_line))
        if result.returncode != 0 or not started or kept(dir) != expected or result.stderr:
            failures.append(f"kept runs, run {run}: status {result.returncode}, started "
                            f"{started}, kept {kept(dir)}, expected {expected}; "
                            f"{result.stderr.strip()}")
        else:
            print(f"ok: kept runs, run {run}: {len(expected)} earlier runs kept")
    return failures


def mount_small_disk(where):
    """A 256 KiB tmpfs at where, filled up; the reason when it cannot be."""
    if os.geteuid() != 0:
        return "mounting a small tmpfs needs root"
    os.makedirs(where)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", where],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return "cannot mount a small tmpfs: " + (r.stderr.strip() or f"status {r.returncode}")
    return None


def fill(dir):
    with open(os.path.join(dir, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"x" * 4096)
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise


def full_disk(launcher, tmp):
    """On a full disk a plain tennis.dat is still kept (a rename needs no
    room); a linked one, which is copied, cannot be: one line says so, and
    the game starts all the same."""
    data_home = os.path.join(tmp, "small disk")
    reason = mount_small_disk(data_home)
    if reason:
        print(f"SKIPPED: full disk: {reason}")
        return []
    failures = []
    try:
        dir = os.path.join(data_home, "quorvalent-tennis")
        os.makedirs(dir)
        with open(os.path.join(dir, "tennis.dat"), "w", newline="") as f:
            f.write("plain\r\n")
        fill(data_home)
        result, started = launch(launcher, tmp, data_home, "")
        saved = list(kept(dir).values())
        if not started or saved != ["plain\r\n"] or result.stderr:
            failures.append(f"full disk, plain file: started {started}, kept {saved}; "
                            f"{result.stderr.strip()}")
        else:
            print("ok: full disk: a plain tennis.dat is kept and the game starts")

        for name in kept(dir):
            os.remove(os.path.join(dir, name))
        target = os.path.join(tmp, "results elsewhere")
        with open(target, "w", newline="") as f:
            f.write("linked\r\n" * 20000)
        os.remove(os.path.join(dir, "tennis.dat"))
        os.symlink(target, os.path.join(dir, "tennis.dat"))
        result, started = launch(launcher, tmp, data_home, "")
        lines = result.stderr.splitlines()
        left = sorted(os.listdir(dir))
        if (not started or len(lines) != 1 or "cannot keep the last results" not in lines[0]
                or "No space left on device" not in lines[0] or left != ["tennis.dat"]):
            failures.append(f"full disk, linked file: started {started}, left {left}, "
                            f"said {lines}")
        else:
            print(f"ok: full disk: said in one line ({lines[0]!r}), and the game starts")
    finally:
        subprocess.run(["umount", data_home])
    return failures


def in_use(launcher, tmp):
    """A tennis.dat that a running game holds locked is left where it is,
    so that game's later lines still land in tennis.dat."""
    data_home = os.path.join(tmp, "in use")
    dir = os.path.join(data_home, "quorvalent-tennis")
    os.makedirs(dir)
    path = os.path.join(dir, "tennis.dat")
    with open(path, "ab") as running:
        running.write(b"running\r\n")
        running.flush()
        fcntl.flock(running, fcntl.LOCK_EX | fcntl.LOCK_NB)
        result, started = launch(launcher, tmp, data_home, "")
        same = os.fstat(running.fileno()).st_ino == os.stat(path).st_ino
    if not started or kept(dir) or not same or result.stderr:
        return [f"in use: started {started}, kept {kept(dir)}, the running game's file still "
                f"tennis.dat: {same}; {result.stderr.strip()}"]
    print("ok: in use: the running game's tennis.dat stays in place")
    return []


if __name__ == "__main__":
    harness.main("package_launcher", main)
