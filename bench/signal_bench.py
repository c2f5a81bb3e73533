#!/usr/bin/env python3
"""How soon a signal ends the real game: SIGTERM, SIGINT and SIGHUP in turn,
each at a random moment of a wall game with the ball in play (in a frame's
delay, a hit beep or a point tone), from the signal sent to the process
reaped, and the exit status each gave.

    PYTHONPATH=tests bench/signal_bench.py --tennis BIN [--runs 50] [--seed N]

Each run is a new game under one Xvfb, with SDL's disk audio driver standing
in for a sound card. Needs what scripts/install-deps e2e installs.
"""

import argparse
import os
import random
import signal
import statistics
import sys
import time

import harness
from harness import wait_for
from harness.images import GREEN
from harness.x11 import Game, XServer, enter_names

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def one_run(args, x, case, number, moment_s, sig):
    rundir = case.path(f"run-{number}")
    os.makedirs(rundir)
    game = Game(os.path.abspath(args.tennis), rundir, xserver=x,
                audio_file=case.path(f"audio-{number}.raw"))
    try:
        enter_names(game, names=("", ""))
        game.wait_menu()
        game.key("1")
        wait_for(lambda: game.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")
        game.key("Return")  # serve
        time.sleep(moment_s)  # the random moment itself, not a wait for a state
        sent = time.monotonic()
        os.kill(game.proc.pid, sig)
        status = game.proc.wait(timeout=20)
        return (time.monotonic() - sent) * 1000, status
    finally:
        game.stop()


def bench(args):
    rng = random.Random(args.seed)
    case = harness.Case(args.work)
    latencies = []
    statuses = {}
    with XServer() as x:
        for number in range(args.runs):
            sig = SIGNALS[number % len(SIGNALS)]
            latency_ms, status = one_run(args, x, case, number, rng.uniform(0, 2.0), sig)
            latencies.append(latency_ms)
            statuses.setdefault(signal.Signals(sig).name, set()).add(status)
    print(f"signal to exit over {len(latencies)} runs: median {statistics.median(latencies):.1f} ms, "
          f"worst {max(latencies):.1f} ms, best {min(latencies):.1f} ms (goal: under 20 ms)")
    print("exit statuses: " + ", ".join(f"{name} {sorted(s)}" for name, s in statuses.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=os.path.join("build", "signal-bench"),
                        help="scratch directory (emptied first)")
    args = parser.parse_args()
    sys.exit(harness.run("signal_bench", lambda: bench(args)))


if __name__ == "__main__":
    main()
