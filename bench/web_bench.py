#!/usr/bin/env python3
"""The page's figures, in a headless Chromium on this machine:

- the size of build/web, file by file and gzipped (as a server would send it);
- the time from loading the page to the logo on the canvas (the page marks its
  first picture), the first load and the median of the loads after it;
- the CPU that Chromium's processes use while the game waits: at the logo
  before any key, in the menu (sound started by then), and in the menu with
  a gamepad plugged in, each over --seconds, as a share of one core.

    PYTHONPATH=tests bench/web_bench.py [--site build/web] [--loads 5] [--seconds 10]
"""

import argparse
import gzip
import os
import statistics
import sys
import time

import harness
from harness import wait_for
from harness.browser import ActionChains, Browser, Keys, Site
from harness.tennis import NAME2, looks_like_menu

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def sizes(site):
    total = total_gz = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        gz = len(gzip.compress(data, 9))
        total += len(data)
        total_gz += gz
        print(f"{name:20} {len(data):8} bytes, gzip -9 {gz:8}")
    print(f"{'all':20} {total:8} bytes, gzip -9 {total_gz:8}")


def process_tree(root_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def cpu_ticks(pids):
    """Ticks of user and system time: all of them, and the renderers' (the tab)."""
    total = renderer = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                is_renderer = b"--type=renderer" in f.read()
        except OSError:
            continue
        ticks = int(fields[11]) + int(fields[12])
        total += ticks
        if is_renderer:
            renderer += ticks
    return total, renderer


def settled(browser):
    """The loading is over: the tab used no CPU over the last quarter second."""
    pids = process_tree(browser.chromium.pid)
    before = cpu_ticks(pids)[1]
    time.sleep(0.25)  # the span looked at, not a wait for the page
    return cpu_ticks(pids)[1] == before


def measure_cpu(browser, seconds, what):
    pids = process_tree(browser.chromium.pid)
    before, start = cpu_ticks(pids), time.monotonic()
    time.sleep(seconds)
    after, elapsed = cpu_ticks(pids), time.monotonic() - start
    share = [(a - b) / CLOCK_TICKS / elapsed * 100 for a, b in zip(after, before)]
    print(f"CPU {what} over {elapsed:.1f} s: tab (renderer) {share[1]:.2f} %, "
          f"all of Chromium {share[0]:.2f} % of one core")


def first_picture_ms(driver):
    return wait_for(lambda: driver.execute_script(
        "const m = performance.getEntriesByName('quorvalent-first-picture');"
        "return m.length ? m[0].startTime : null;"), 20, "the logo")


def bench(args):
    site_dir = os.path.abspath(args.site)
    sizes(site_dir)
    site = Site(site_dir)
    browser = Browser(os.path.join(site_dir, "..", "web-bench-downloads"))
    driver = browser.driver
    try:
        loads = []
        for _ in range(max(2, args.loads)):
            driver.get(site.url + "index.html")
            loads.append(first_picture_ms(driver))
        print(f"page load to logo: first {loads[0]:.0f} ms, then median "
              f"{statistics.median(loads[1:]):.0f} ms of {len(loads) - 1} loads")
        wait_for(lambda: settled(browser), 20, "the tab to settle after loading")
        measure_cpu(browser, args.seconds, "at the logo, before any key")
        # Each key once the screen shows what the one before did.
        for keys in ([Keys.SPACE], [Keys.ENTER], ["Bob", Keys.ENTER], [NAME2, Keys.ENTER]):
            before = browser.canvas()
            ActionChains(driver).send_keys(*keys).perform()
            wait_for(lambda: browser.canvas().rgb != before.rgb, 20, "the page to take the keys")
        wait_for(lambda: looks_like_menu(browser.canvas()), 20, "the menu")
        measure_cpu(browser, args.seconds, "in the menu")
        # A gamepad plugged in (the Gamepad API, scripted): the page reads it
        # while it is there.
        driver.execute_script("""
            const pad = {index: 0, id: 'bench pad', connected: true, mapping: 'standard',
                         timestamp: 0, axes: [0, 0, 0, 0],
                         buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
            Object.defineProperty(navigator, 'getGamepads',
                                  {configurable: true, value: () => [pad, null, null, null]});
            const event = new Event('gamepadconnected');
            event.gamepad = pad;
            window.dispatchEvent(event);""")
        measure_cpu(browser, args.seconds, "in the menu with a gamepad plugged in")
    finally:
        browser.close()
        site.close()


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", default=os.path.join(here, "..", "build", "web"))
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    sys.exit(harness.run("web_bench", lambda: bench(args)))


if __name__ == "__main__":
    main()
