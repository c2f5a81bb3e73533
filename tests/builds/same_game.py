#!/usr/bin/env python3
"""Every build is the same game: replays every golden, example and docs key
script through the replay tool of each build given (native, WebAssembly under
Node, Windows under Wine) with --frames, and requires the same exit status,
standard error, trace, console, errors, tennis.dat and frame PNGs from each,
byte for byte.

  same_game.py --source DIR --work DIR NAME=COMMAND [NAME=COMMAND ...]
               [--where-built NAME=COMMAND ...]

COMMAND is the replay tool, with any program that runs it in front
("wine /path/quorvalent-replay.exe"). The first build is the one the others
are compared with; a --where-built one is compared too when its tool (the
last word) exists. Exits 0 when all agree, 1 naming each difference.
"""

import argparse
import concurrent.futures
import filecmp
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

# Where the key scripts are, under the source tree.
SCRIPT_DIRS = ["tools/replay/scripts", "tests/tools/golden", "docs/scripts"]
SEED = re.compile(r"^#\s*seed:\s*(\d+)\s*$|run with --seed (\d+)")


def scripts(source):
    """(case name, script path, seed) of every key script; the seed is the
    one the script names, 1 where it names none (any seed serves, as long as
    each build gets the same)."""
    found = []
    for folder in SCRIPT_DIRS:
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if not name.endswith(".keys"):
                continue
            path = os.path.join(source, folder, name)
            seed = 1
            with open(path, encoding="utf-8") as f:
                for line in f:
                    m = SEED.search(line)
                    if m:
                        seed = int(m.group(1) or m.group(2))
                        break
            case = folder.replace("/", "-") + "-" + name[: -len(".keys")]
            found.append((case, path, seed))
    return found


def replay(command, script, seed, out):
    """Runs one build's tool; its exit status and standard error become files
    beside what it wrote, so that they are compared too."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    result = subprocess.run(
        command + [script, "--seed", str(seed), "--out", out, "--frames"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
        timeout=600)
    os.makedirs(out, exist_ok=True)
    with open(out + ".status", "w") as f:
        f.write(f"{result.returncode}\n")
    with open(out + ".stderr", "wb") as f:
        f.write(result.stderr)


def files_under(top):
    listed = set()
    for root, _, names in os.walk(top):
        for name in names:
            listed.add(os.path.relpath(os.path.join(root, name), top))
    return listed


def differences(reference, other):
    """What differs between two builds' outputs of one case, as lines."""
    lines = []
    for suffix in (".status", ".stderr"):
        if not filecmp.cmp(reference + suffix, other + suffix, shallow=False):
            with open(reference + suffix, "rb") as a, open(other + suffix, "rb") as b:
                lines.append(f"{suffix[1:]}: {a.read()!r} against {b.read()!r}")
    ours, theirs = files_under(reference), files_under(other)
    for name in sorted(ours - theirs):
        lines.append(f"{name}: missing")
    for name in sorted(theirs - ours):
        lines.append(f"{name}: not in the reference")
    for name in sorted(ours & theirs):
        if not filecmp.cmp(os.path.join(reference, name), os.path.join(other, name), shallow=False):
            lines.append(f"{name}: differs")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("builds", nargs="+", metavar="NAME=COMMAND")
    parser.add_argument("--where-built", action="append", default=[], metavar="NAME=COMMAND")
    args = parser.parse_args()

    builds = []
    for spec in args.builds + args.where_built:
        name, sep, command = spec.partition("=")
        if not sep or not command:
            parser.error(f"a build is NAME=COMMAND, not {spec!r}")
        words = shlex.split(command)
        if spec in args.where_built and not os.path.exists(words[-1]):
            print(f"{name}: {words[-1]} is not built, so it is left out")
            continue
        if not os.path.exists(words[0]) and shutil.which(words[0]) is None:
            parser.error(f"{name}: no {words[0]} (is that build made?)")
        builds.append((name, words))
    if len(builds) < 2:
        parser.error("at least two builds to compare")
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    cases = scripts(source)

    started = time.monotonic()
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for name, command in builds:
            for case, script, seed in cases:
                out = os.path.join(work, name, case)
                jobs[pool.submit(replay, command, script, seed, out)] = (name, case)
        for job in concurrent.futures.as_completed(jobs):
            job.result()

    reference = builds[0][0]
    failed = False
    for name, _ in builds[1:]:
        for case, _, _ in cases:
            found = differences(os.path.join(work, reference, case), os.path.join(work, name, case))
            for line in found:
                print(f"{name} {case}: {line}")
            failed = failed or bool(found)
    frames = sum(len(files_under(os.path.join(work, reference, case))) for case, _, _ in cases)
    names = ", ".join(name for name, _ in builds)
    verdict = "DIFFER" if failed else "are byte-identical"
    print(f"{names}: {len(cases)} scripts, {frames} files each, {verdict} "
          f"({time.monotonic() - started:.1f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
