#!/usr/bin/env python3
"""What the real game costs as a process: the windows it creates, the time
from start to a mapped window, CPU of the whole process while it waits in the
menu and during a wall game, and its peak RSS.

    bench/process_bench.py --tennis BIN [--scale 1|2] [--seconds 10]

Runs the game under its own Xvfb (1024x768 for a 1x window, 1920x1080 for
2x), with SDL's disk audio driver standing in for a sound card, watches the
root window's children with xev and reads /proc/PID/stat and
/proc/PID/status. Needs Xvfb, xev and xdotool.
"""

import argparse
import os
import select
import subprocess
import sys
import tempfile
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
TITLE = "Quorvalent Tennis"


def start_xvfb(size):
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 15)
        if not ready:
            sys.exit("Xvfb did not start")
        number += os.read(read_end, 16)
    os.close(read_end)
    return proc, ":" + number.decode().strip()


class RootWatch:
    """xev on the root window: each top-level window created and mapped."""

    def __init__(self, env):
        self.created = []
        self.mapped = []
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                     env=env, stdout=subprocess.PIPE, text=True)
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("CreateNotify"):
                self.created.append(time.monotonic())
            elif line.startswith("MapNotify"):
                self.mapped.append(time.monotonic())

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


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


def measure_cpu(pid, seconds, during=None):
    ticks0, ns0, t0 = cpu_ticks(pid), cpu_ns(pid), time.monotonic()
    end = t0 + seconds
    while time.monotonic() < end:
        if during:
            during()
        time.sleep(min(1.0, max(0.0, end - time.monotonic())))
    ticks1, ns1, t1 = cpu_ticks(pid), cpu_ns(pid), time.monotonic()
    wall = t1 - t0
    return 100.0 * (ticks1 - ticks0) / CLK_TCK / wall, 100.0 * (ns1 - ns0) / 1e9 / wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--scale", type=int, default=1, choices=(1, 2))
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()

    xvfb, display = start_xvfb("1024x768" if args.scale == 1 else "1920x1080")
    work = tempfile.mkdtemp(prefix="qt-process-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
    env.update(DISPLAY=display, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "audio.raw"))
    watch = RootWatch(env)
    time.sleep(0.5)  # xev has selected its events
    started = time.monotonic()
    game = subprocess.Popen([os.path.abspath(args.tennis)], cwd=work, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)

    def xdo(*a):
        subprocess.run(["xdotool", *a], env=env, check=True, capture_output=True)

    try:
        while not watch.mapped and time.monotonic() - started < 20:
            time.sleep(0.005)
        win = ""
        while not win:
            win = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], env=env,
                                 capture_output=True, text=True).stdout.split()[:1]
            win = win[0] if win else ""
        xdo("windowfocus", "--sync", win)
        # The window that stays: the last one mapped by now.
        visible_ms = (watch.mapped[-1] - started) * 1000
        xdo("key", "--delay", "100", "space", "Return")
        time.sleep(0.5)
        xdo("type", "--delay", "60", "Ann")
        xdo("key", "Return")
        time.sleep(0.3)
        xdo("type", "--delay", "60", "Bob")
        xdo("key", "Return")
        time.sleep(1.5)
        menu = measure_cpu(game.pid, args.seconds)
        xdo("type", "1")
        time.sleep(1.0)
        xdo("key", "Return")  # serve
        wall = measure_cpu(game.pid, args.seconds, during=lambda: xdo("key", "Return"))
        xdo("key", "Escape")
        time.sleep(1.5)
        hwm = status_kb(game.pid, "VmHWM")
        xdo("key", "ctrl+q")
        status = game.wait(timeout=10)
    finally:
        if game.poll() is None:
            game.kill()
        watch.stop()
        xvfb.terminate()
        xvfb.wait()
    err = game.stderr.read().decode(errors="replace").strip()
    print(f"scale {args.scale}x: top-level windows created {len(watch.created)}, "
          f"start to mapped window {visible_ms:.0f} ms, peak RSS {hwm / 1024:.1f} MB")
    print(f"CPU of the process in the menu {menu[0]:.2f} % (threads' run time {menu[1]:.3f} %), "
          f"in a wall game {wall[0]:.2f} % ({wall[1]:.3f} %); exit status {status}")
    if err:
        print("stderr: " + err)


if __name__ == "__main__":
    main()
