"""What every test and benchmark here shares: failing, skipping, logging,
waiting for a condition, and a case's scratch directory and checks."""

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
