"""What every test and benchmark here shares: failing, skipping, logging,
waiting for a condition, and a case's scratch directory and checks."""

import argparse
import os
import shutil
import sys
import time


class Failure(Exception):
    """A check failed; the message says what was expected and what was seen."""


class Skip(Exception):
    """Something the test needs is missing; the message says what and how to get it."""


# What a skipped test exits with (CTest's SKIP_RETURN_CODE).
SKIP_STATUS = 77


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(condition, timeout_s, what, interval_s=0.05):
    """Polls condition() until it returns something truthy; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout_s:g} s waiting for {what}")
        time.sleep(interval_s)


def require_tools(*names, group="e2e"):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Skip(f"missing tools: {', '.join(missing)} "
                   f"(scripts/install-deps {group} installs them)")


def run(name, body):
    """Runs body() as the test called name; returns the exit status: 0 when it
    passed, 1 on a Failure, SKIP_STATUS on a Skip, each said in one line."""
    started = time.monotonic()
    try:
        body()
    except Skip as skip:
        log(f"{name}: SKIPPED: {skip}")
        return SKIP_STATUS
    except Failure as failure:
        log(f"{name}: FAILED after {time.monotonic() - started:.1f} s: {failure}")
        return 1
    log(f"{name}: passed in {time.monotonic() - started:.1f} s")
    return 0


def main(name, body):
    """run(), then exit with its status."""
    sys.exit(run(name, body))


def cases_main(cases, doc, paths, optional=(), tools=(), group="e2e", add=None, check=None):
    """The entry of a test of named cases: its command line is CASE, then
    --work DIR and an option for each of paths (required) and optional, each
    a program or file made absolute; add(parser) adds more, and check(args,
    parser) may refuse what does not go together. Runs cases[CASE](args)
    under main(), skipped when one of tools is missing (scripts/install-deps
    group installs them)."""
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(cases))
    for name in paths:
        parser.add_argument("--" + name.replace("_", "-"), required=True)
    for name in optional:
        parser.add_argument("--" + name.replace("_", "-"))
    parser.add_argument("--work", required=True)
    if add:
        add(parser)
    args = parser.parse_args()
    for name in (*paths, *optional):
        value = getattr(args, name)
        setattr(args, name, value and os.path.abspath(value))
    if check:
        check(args, parser)

    def body():
        if tools:
            require_tools(*tools, group=group)
        cases[args.case](args)

    main(args.case, body)


class Case:
    """One test's scratch directory, emptied at the start (what a failure
    leaves there stays for a look), and its checks: each failed check is
    logged and noted, and finish() fails with all of them."""

    def __init__(self, work):
        self.work = os.path.abspath(work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.problems = []

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def check(self, ok, message):
        if not ok:
            log("FAILED: " + message)
            self.problems.append(message)
        return ok

    def finish(self):
        if self.problems:
            raise Failure("; ".join(self.problems))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
