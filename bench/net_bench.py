#!/usr/bin/env python3
"""What a guest costs and gets: the bytes a host sends a desktop guest
(quorvalent-tennis --join) per second of a wall game with the ball in play
at speed 1 and 4, the wake-ups of the host's threads while its menu waits
with a guest and without, the delay a guest's key adds over the host's
own keyboard on loopback, and (with Selenium: Debian's /usr/bin/python3)
the CPU of Chromium with the guest's page open while the host's menu
waits, against the same browser on a blank page.

    PYTHONPATH=tests bench/net_bench.py --tennis BIN [--seconds 10] [--rounds 5]

Each game runs under an Xvfb of its own on 127.0.0.1; the bytes come from
the kernel's count for the guest's socket (ss -ti), the wake-ups from
/proc/PID/task/*/status (voluntary context switches), the key delay from
the moment xdotool is asked to the first screenshot that shows the wall
game's court. Needs what scripts/install-deps e2e installs, and ss
(iproute2).
"""

import argparse
import os
import re
import statistics
import subprocess
import time

import harness
from harness import wait_for
from harness.images import GREEN
from harness.tennis import looks_like_menu
from harness.x11 import Game, XServer, enter_names


def link_of(host):
    return wait_for(lambda: (re.search(r"http://127\.0\.0\.1:\d+/#join=[0-9a-f]{32}",
                                       host.stderr()) or [None])[0], 30, "the join link")


def received_bytes(port):
    """What the guest's end of the connection to port has received so far."""
    out = subprocess.run(["ss", "-tin", "state", "established", f"dport = :{port}"],
                         capture_output=True, text=True, check=True).stdout
    counts = [int(n) for n in re.findall(r"bytes_received:(\d+)", out)]
    return sum(counts)


def wakeups(pid):
    """Voluntary context switches of each thread: its sleeps ended."""
    counts = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        counts[int(task)] = int(line.split()[1])
        except OSError:
            pass
    return counts


def in_menu(host):
    enter_names(host)
    host.wait_menu()


class Pair:
    """A host and, if asked, a desktop guest, each under its own Xvfb."""

    def __init__(self, tennis, work, speed, guest):
        self.work = work
        os.makedirs(os.path.join(work, "host", "run"), exist_ok=True)
        os.makedirs(os.path.join(work, "guest", "run"), exist_ok=True)
        self.x, self.y = XServer(), XServer()
        self.x.__enter__()
        self.y.__enter__()
        self.host = Game(tennis, os.path.join(work, "host", "run"), xserver=self.x,
                         args=["--speed", str(speed), "--host", "127.0.0.1:0"])
        self.link = link_of(self.host)
        self.port = int(re.search(r":(\d+)/", self.link).group(1))
        self.guest = None
        if guest:
            self.guest = Game(tennis, os.path.join(work, "guest", "run"), xserver=self.y,
                              args=["--join", self.link])
            self.guest.wait_window()

    def close(self):
        for game in (self.guest, self.host):
            if game is not None:
                game.stop()
        self.y.__exit__(None, None, None)
        self.x.__exit__(None, None, None)


def bytes_per_second(args, speed):
    pair = Pair(args.tennis, os.path.join(args.work, f"bytes-{speed}"), speed, guest=True)
    try:
        in_menu(pair.host)
        pair.host.key("1")
        wait_for(lambda: pair.host.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")
        pair.host.key("Return")  # the serve: the ball is in play, the wall returns it
        time.sleep(1)
        b0, t0 = received_bytes(pair.port), time.monotonic()
        time.sleep(args.seconds)  # the measurement's length
        b1, t1 = received_bytes(pair.port), time.monotonic()
        return (b1 - b0) / (t1 - t0)
    finally:
        pair.close()


def menu_wakeups(args, guest):
    pair = Pair(args.tennis, os.path.join(args.work, f"menu-{guest}"), 1, guest=guest)
    try:
        in_menu(pair.host)
        time.sleep(1)
        w0 = wakeups(pair.host.proc.pid)
        time.sleep(args.seconds)  # the measurement's length
        w1 = wakeups(pair.host.proc.pid)
        main = pair.host.proc.pid
        game = (w1.get(main, 0) - w0.get(main, 0)) / args.seconds
        others = sum(w1[t] - w0.get(t, 0) for t in w1 if t != main) / args.seconds
        return game, others
    finally:
        pair.close()


def key_delays(args):
    """(own keyboard, guest) delays in ms from the key to the court shown."""
    own, remote = [], []
    for round in range(args.rounds):
        pair = Pair(args.tennis, os.path.join(args.work, f"key-{round}"), 4, guest=True)
        try:
            in_menu(pair.host)
            for who, delays in ((pair.host, own), (pair.guest, remote)):
                wait_for(lambda: looks_like_menu(pair.host.screenshot()), 20, "the menu")
                time.sleep(0.5)
                start = time.monotonic()
                who.key("1")
                wait_for(lambda: pair.host.screenshot().pixel(200, 100) == GREEN, 20,
                         "the wall game", interval_s=0.001)
                delays.append(1000 * (time.monotonic() - start))
                pair.host.key("Escape")
        finally:
            pair.close()
    return own, remote


def page_cpu(args):
    """Chromium's CPU (% of one core) on a blank page, then with the guest's
    page open while the host's menu waits; None without a browser."""
    import sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    try:
        from harness.browser import Browser, require_browser
        require_browser()
    except harness.Skip:
        return None
    from web_bench import cpu_ticks, process_tree, spent
    pair = Pair(args.tennis, os.path.join(args.work, "page"), 1, guest=False)
    browser = Browser(os.path.join(args.work, "page", "downloads"))
    try:
        def measure():
            before, start = cpu_ticks(process_tree(browser.chromium.pid)), time.monotonic()
            time.sleep(args.seconds)  # the measurement's length
            after = cpu_ticks(process_tree(browser.chromium.pid))
            return spent(before, after)[0] / os.sysconf("SC_CLK_TCK") / \
                (time.monotonic() - start) * 100
        browser.driver.get("about:blank")
        time.sleep(2)
        blank = measure()
        browser.driver.get(pair.link)
        in_menu(pair.host)
        time.sleep(2)
        return blank, measure()
    finally:
        browser.close()
        pair.close()


def bench(args):
    for speed in (1, 4):
        harness.log(f"speed {speed}: {bytes_per_second(args, speed):.0f} bytes/s to a guest "
                    "in a wall game with the ball in play")
    for guest in (False, True):
        game, others = menu_wakeups(args, guest)
        harness.log(f"menu {'with' if guest else 'without'} a guest: the game's thread "
                    f"{game:.2f} wake-ups/s, the other threads {others:.2f}/s")
    cpu = page_cpu(args)
    if cpu is None:
        harness.log("no browser here: the page's CPU is not measured")
    else:
        harness.log(f"Chromium, all its processes: {cpu[0]:.2f} % of one core on a blank page, "
                    f"{cpu[1]:.2f} % with the guest's page in the host's menu")
    own, remote = key_delays(args)
    harness.log(f"a key to the court shown, median of {args.rounds}: the host's keyboard "
                f"{statistics.median(own):.1f} ms, the guest's {statistics.median(remote):.1f} ms "
                f"(added {statistics.median(remote) - statistics.median(own):.1f} ms)")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--work", default="build/net-bench")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    args.tennis = os.path.abspath(args.tennis)
    harness.main("net-bench", lambda: bench(args))


if __name__ == "__main__":
    main()
