#!/usr/bin/env python3
"""The page's figures, in a headless Chromium on this machine:

- the size of build/web, file by file and gzipped (as a server would send it);
- the time from loading the page to the logo on the canvas (the page marks its
  first picture), the first load and the median of the loads after it;
- the CPU that Chromium's processes use while the game waits, as a share of
  one core: at the logo before any key (over --seconds); then, each over
  --menu-seconds, a blank page, a blank page with only a gamepadconnected
  listener (what the Gamepad API costs the browser), the menu (sound started
  by then), the menu with the gamepads turned on but none plugged in, the
  menu with a (scripted) gamepad plugged in, and the blank page again: the
  menu's figures above the mean of the two blank ones, measured in the same
  run.

    PYTHONPATH=tests bench/web_bench.py [--site build/web] [--loads 5] [--seconds 10]
                                        [--menu-seconds 30]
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
    """Each process's ticks of user and system time, and whether it is a
    renderer (the tab)."""
    ticks = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                is_renderer = b"--type=renderer" in f.read()
        except OSError:
            continue
        ticks[pid] = (int(fields[11]) + int(fields[12]), is_renderer)
    return ticks


def spent(before, after):
    """Ticks spent between two readings, all and the renderers': by the
    processes alive at the second (one gone meanwhile, such as the last
    page's renderer, takes its ticks with it)."""
    total = renderer = 0
    for pid, (ticks, is_renderer) in after.items():
        used = ticks - before.get(pid, (0, False))[0]
        total += used
        if is_renderer:
            renderer += used
    return total, renderer


def settled(browser):
    """The loading is over: the tab used no CPU over the last quarter second."""
    pids = process_tree(browser.chromium.pid)
    before = cpu_ticks(pids)
    time.sleep(0.25)  # the span looked at, not a wait for the page
    return spent(before, cpu_ticks(pids))[1] == 0


def measure_cpu(browser, seconds, what):
    """All of Chromium's processes' CPU over seconds (the span measured, not
    a wait for the page), as a share of one core; also printed."""
    before, start = cpu_ticks(process_tree(browser.chromium.pid)), time.monotonic()
    time.sleep(seconds)
    after, elapsed = cpu_ticks(process_tree(browser.chromium.pid)), time.monotonic() - start
    share = [ticks / CLOCK_TICKS / elapsed * 100 for ticks in spent(before, after)]
    print(f"CPU {what} over {elapsed:.1f} s: tab (renderer) {share[1]:.2f} %, "
          f"all of Chromium {share[0]:.2f} % of one core")
    return share[0]


def blank_page(browser, seconds, what, script=""):
    browser.driver.get("about:blank")
    if script:
        browser.driver.execute_script(script)
    wait_for(lambda: settled(browser), 20, "the blank page to settle")
    return measure_cpu(browser, seconds, what)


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
        # A headless page has the focus only so; the page reads pads only with it.
        browser.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})
        floor = [blank_page(browser, args.menu_seconds, "on a blank page")]
        blank_page(browser, args.menu_seconds, "on a blank page listening for gamepads",
                   "window.addEventListener('gamepadconnected', () => {});")
        driver.get(site.url + "index.html")
        first_picture_ms(driver)
        # Each key once the screen shows what the one before did.
        for keys in ([Keys.SPACE], [Keys.ENTER], ["Bob", Keys.ENTER], [NAME2, Keys.ENTER]):
            before = browser.canvas()
            ActionChains(driver).send_keys(*keys).perform()
            wait_for(lambda: browser.canvas().rgb != before.rgb, 20, "the page to take the keys")
        wait_for(lambda: looks_like_menu(browser.canvas()), 20, "the menu")
        wait_for(lambda: settled(browser), 20, "the tab to settle in the menu")
        menu = measure_cpu(browser, args.menu_seconds, "in the menu")
        driver.execute_script("document.getElementById('button-pads').click()")
        pads_on = measure_cpu(browser, args.menu_seconds,
                              "in the menu, gamepads turned on, none plugged in")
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
        with_pad = measure_cpu(browser, args.menu_seconds, "in the menu with a gamepad plugged in")
        # Off again: the choice is kept for the next visit.
        driver.execute_script("document.getElementById('button-pads').click()")
        floor.append(blank_page(browser, args.menu_seconds, "on a blank page again"))
        base = statistics.mean(floor)
        print(f"above a blank page ({base:.2f} %, the mean of {len(floor)}): menu "
              f"{menu - base:+.2f} % (goal at most 0.3), gamepads on without one "
              f"{pads_on - base:+.2f} %, with a gamepad {with_pad - base:+.2f} % (goal at most 1)")
    finally:
        browser.close()
        site.close()


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--site", default=os.path.join(here, "..", "build", "web"))
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--menu-seconds", type=float, default=30)
    args = parser.parse_args()
    sys.exit(harness.run("web_bench", lambda: bench(args)))


if __name__ == "__main__":
    main()
