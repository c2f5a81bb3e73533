#!/usr/bin/env python3
"""Runs one libFuzzer target as a CTest test (tests/fuzz/CMakeLists.txt).

    run_fuzzer.py fuzz NAME FUZZER --run-dir D --build-dir B --seconds S --seeds DIR...
    run_fuzzer.py replay NAME FUZZER --run-dir D --build-dir B --seeds DIR...
    run_fuzzer.py report coverage FUZZER... --run-dir D --build-dir B --sources DIR...

fuzz: fuzzes FUZZER for S seconds ($TENNIS_FUZZ_SECONDS when set) with
$TENNIS_FUZZ_WORKERS processes (1 unless set) on the corpus D/corpus/NAME/, which
new inputs go to, and the seeds; logs in D/logs/NAME/, reproducers in
D/artifacts/. Prints one line of figures and, in D/logs/NAME/summary.txt,
keeps it; fails on any crash, leak, sanitizer report or broken invariant.
replay (the llvm-cov build): runs the corpus and the seeds once, its profile
into B/profiles/. report: what those profiles reach in the sources' lines.
"""

import argparse
import glob
import os
import re
import subprocess
import sys

PROBLEM = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed")
SHOWN = re.compile(r"invariant failed|runtime error:|ERROR: ")


def fuzz(args):
    seconds = int(os.environ.get("TENNIS_FUZZ_SECONDS") or args.seconds)
    workers = int(os.environ.get("TENNIS_FUZZ_WORKERS") or 1)
    run = os.path.abspath(args.run_dir)
    corpus = os.path.join(run, "corpus", args.name)
    logs = os.path.join(run, "logs", args.name)
    artifacts = os.path.join(run, "artifacts")
    for d in (corpus, artifacts):
        os.makedirs(d, exist_ok=True)
    for old in glob.glob(os.path.join(logs, "*")):
        os.remove(old)
    os.makedirs(logs, exist_ok=True)
    # The run's corpus first (new inputs go there), then the seeds (a new
    # target may have none kept in the repo yet).
    seeds = [d for d in args.seeds if os.path.isdir(d)]
    command = [args.fuzzer, f"-jobs={workers}", f"-workers={workers}", corpus, *seeds,
               f"-max_total_time={seconds}", "-max_len=4096", "-len_control=0", "-timeout=30",
               "-rss_limit_mb=2048", "-print_final_stats=1",
               f"-artifact_prefix={artifacts}/{args.name}-"]
    # With workers, libFuzzer writes one fuzz-N.log per process where it runs.
    with open(os.path.join(logs, "fuzz.log"), "wb") as log:
        status = subprocess.run(command, cwd=logs, stdout=log, stderr=subprocess.STDOUT).returncode
    logs_written = sorted(glob.glob(os.path.join(logs, "*.log")))
    text = ""
    for path in logs_written:
        with open(path, errors="replace") as f:
            text += f.read()
    # Sums what every process said when it stopped.
    runs = secs = keys = 0
    for m in re.finditer(r"^Done (\d+) runs in (\d+) second", text, re.M):
        runs += int(m.group(1))
        secs = max(secs, int(m.group(2)))
    for m in re.finditer(r"^fuzz_[a-z_]+: \d+ runs, (\d+) key events", text, re.M):
        keys += int(m.group(1))
    secs = max(secs, 1)
    inputs = sum(len(files) for _, _, files in os.walk(corpus))
    line = f"fuzz_{args.name}: {runs} executions in {secs} s, {runs // secs} exec/s"
    if keys > 0:
        line += f", {keys} key events, {keys // secs} key events/s"
    line += f", corpus {inputs} inputs"
    print(line)
    with open(os.path.join(logs, "summary.txt"), "w") as f:
        f.write(line + "\n")
    found = sorted(glob.glob(os.path.join(artifacts, f"{args.name}-*")))[:5]
    if status == 0 and runs > 0 and not found and not PROBLEM.search(text):
        return 0
    shown = [l for l in text.splitlines() if SHOWN.search(l)][:3]
    for l in shown:
        print("  " + l)
    for f in found:
        print(f"  reproducer: {f} (run: {args.fuzzer} {f})")
    print("  log: " + " ".join(logs_written))
    return 1


def replay(args):
    profiles = os.path.join(args.build_dir, "profiles")
    os.makedirs(profiles, exist_ok=True)
    for old in glob.glob(os.path.join(profiles, f"{args.name}-*.profraw")):
        os.remove(old)
    corpus = os.path.join(args.run_dir, "corpus", args.name)
    dirs = [d for d in (corpus, *args.seeds) if os.path.isdir(d)]
    env = dict(os.environ, LLVM_PROFILE_FILE=os.path.join(profiles, f"{args.name}-%p.profraw"))
    result = subprocess.run([args.fuzzer, "-runs=0", *dirs], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, errors="replace")
    if result.returncode != 0:
        print(result.stderr[-4000:])
        return 1
    return 0


def report(args):
    profiles = sorted(glob.glob(os.path.join(args.build_dir, "profiles", "*.profraw")))
    if not profiles:
        print("no profiles: the fuzz tests of this build replay the corpora first")
        return 1
    merged = os.path.join(args.build_dir, "fuzz.profdata")
    subprocess.run(["llvm-profdata-14", "merge", "-sparse", *profiles, "-o", merged], check=True)
    objects = [args.fuzzers[0]] + [o for f in args.fuzzers[1:] for o in ("-object", f)]
    table = subprocess.run(["llvm-cov-14", "report", *objects, "-instr-profile", merged,
                            *args.sources], check=True, stdout=subprocess.PIPE, text=True).stdout
    lines = ["== lines reached in game/ and program/ (llvm-cov)"]
    for row in table.splitlines():
        cols = row.split()
        if cols and (cols[0] == "TOTAL" or cols[0].endswith(".cpp")):
            lines.append(f"{cols[0]:<28} {int(cols[7]):5d} lines, {int(cols[8]):4d} missed, {cols[9]}")
    text = "\n".join(lines) + "\n"
    print(text, end="")
    with open(os.path.join(args.build_dir, "coverage.txt"), "w") as f:
        f.write(text)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=("fuzz", "replay", "report"))
    parser.add_argument("name")
    parser.add_argument("fuzzers", nargs="+")
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--seeds", nargs="*", default=[])
    parser.add_argument("--sources", nargs="*", default=[])
    args = parser.parse_args()
    if args.mode == "report":
        return report(args)
    args.fuzzer = args.fuzzers[0]
    return fuzz(args) if args.mode == "fuzz" else replay(args)


if __name__ == "__main__":
    sys.exit(main())
