#!/usr/bin/env python3
"""What the real game costs as a process: the windows it creates, the time
from start to a mapped window, CPU of the whole process while it waits in the
menu and during a wall game, and its peak RSS.

    PYTHONPATH=tests bench/process_bench.py --tennis BIN [--scale 1|2] [--seconds 10]

Runs the game under its own Xvfb (1024x768 for a 1x window, 1920x1080 for
2x), with SDL's disk audio driver standing in for a sound card, watches the
root window's children with xev and reads /proc/PID/stat and
/proc/PID/status. Needs what scripts/install-deps e2e installs.
"""

import argparse
import os
import sys
import time

import harness
from harness import wait_for
from harness.images import GREEN
from harness.x11 import Game, RootWatch, XServer, enter_names

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def cpu_ns(pid):
    """Run time of every thread alive now, in ns (finer than the ticks)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def sound_device_open(pid):
    """Whether SDL's audio thread runs: the game closes its device once the
    speaker has been quiet for a while, and the thread goes with it."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                if f.read().startswith("SDLAudio"):
                    return True
        except OSError:
            pass
    return False


def measure_cpu(pid, seconds, during=None):
    """CPU over the next `seconds` (the measurement's length, not a wait), as
    (ticks, threads' run time) in % of one core; during() runs each second."""
    ticks0, ns0, t0 = cpu_ticks(pid), cpu_ns(pid), time.monotonic()
    end = t0 + seconds
    while time.monotonic() < end:
        if during:
            during()
        time.sleep(min(1.0, max(0.0, end - time.monotonic())))
    ticks1, ns1, t1 = cpu_ticks(pid), cpu_ns(pid), time.monotonic()
    wall = t1 - t0
    return 100.0 * (ticks1 - ticks0) / CLK_TCK / wall, 100.0 * (ns1 - ns0) / 1e9 / wall


def bench(args):
    width, height = (1024, 768) if args.scale == 1 else (1920, 1080)
    case = harness.Case(args.work)
    rundir = case.path("run")
    os.makedirs(rundir)
    with XServer(width, height) as x:
        watch = RootWatch(x.display)
        game = Game(os.path.abspath(args.tennis), rundir, xserver=x,
                    audio_file=case.path("audio.raw"))
        try:
            game.wait_window()
            wait_for(lambda: watch.mapped, 20, "the window's MapNotify")
            # The window that stays: the last one mapped by now.
            visible_ms = (watch.mapped[-1] - game.started) * 1000
            enter_names(game)
            game.wait_menu()
            wait_for(lambda: not sound_device_open(game.proc.pid), 20,
                     "the sound device to close in the quiet menu")
            menu = measure_cpu(game.proc.pid, args.seconds)
            game.key("1")
            wait_for(lambda: game.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")
            game.key("Return")  # serve
            wall = measure_cpu(game.proc.pid, args.seconds,
                               during=lambda: game.xdotool("key", "Return"))
            game.key("Escape")
            game.wait_menu()
            hwm = status_kb(game.proc.pid, "VmHWM")
            game.key("ctrl+q")
            status = game.wait_exit(10)
        finally:
            game.stop()
            watch.stop()
    print(f"scale {args.scale}x: top-level windows created {len(watch.created)}, "
          f"start to mapped window {visible_ms:.0f} ms, peak RSS {hwm / 1024:.1f} MB")
    print(f"CPU of the process in the menu {menu[0]:.2f} % (threads' run time {menu[1]:.3f} %), "
          f"in a wall game {wall[0]:.2f} % ({wall[1]:.3f} %); exit status {status}")
    err = game.stderr().strip()
    if err:
        print("stderr: " + err)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--scale", type=int, default=1, choices=(1, 2))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--work", default=os.path.join("build", "process-bench"),
                        help="scratch directory (emptied first)")
    args = parser.parse_args()
    sys.exit(harness.run("process_bench", lambda: bench(args)))


if __name__ == "__main__":
    main()
