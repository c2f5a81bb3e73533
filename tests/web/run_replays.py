#!/usr/bin/env python3
"""Replays in the page, in a real headless Chromium: a link that carries a
key script (#replay= and the script in base64url) and a script file dropped
on the page or opened with its button each play the game as it went, and the
canvas ends on the replay tool's last frame for the same script, pixel for
pixel. Keys pressed meanwhile take no part; the replay's log is shown but
never kept with the player's runs; the Speed changes the pace as it goes;
the page's Link makes a link that plays the same; a damaged link is refused
with a message.

    run_replays.py --site DIR --replay BIN --work DIR
"""

import base64
import os
import re
import statistics

from harness import log, wait_for
from harness.browser import ActionChains, Browser, By, Keys, PageCase, Site, page_test_main
from harness.images import read_png

try:
    from selenium.webdriver.remote.file_detector import UselessFileDetector
except ImportError:
    UselessFileDetector = None  # no Selenium: page_test_main skips

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LINK_SCRIPT = os.path.join(ROOT, "tools", "replay", "scripts", "two-player.keys")
FILE_SCRIPT = os.path.join(ROOT, "tests", "tools", "golden", "ctrl-break-in-game.keys")

# Notes every wait the program hands to the page: when, and for how long.
WATCH_WAITS = """
window.qtWaits = [];
const wait = QuorvalentWeb.wait;
QuorvalentWeb.wait = (timeoutMs) => {
  window.qtWaits.push(timeoutMs);
  return wait(timeoutMs);
};
"""

# A file dropped on the page, as a file manager drops one.
DROP_FILE = """
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], arguments[1], {type: 'text/plain'}));
const over = new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true});
document.getElementById('screen').dispatchEvent(over);
document.getElementById('screen').dispatchEvent(
    new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
return over.defaultPrevented;
"""

KEPT_RUNS = """
return Object.keys(localStorage).filter((k) => k.startsWith('quorvalent-tennis.run.')).length;
"""


def seed_of(path):
    with open(path, encoding="utf-8") as f:
        return int(re.search(r"^# seed: (\d+)$", f.read(), re.M).group(1))


def last_frame(case, name, path):
    _, frames = case.replays.file(name, path, seed_of(path))
    return read_png(frames[-1][1])


def expect_end(case, driver, expected_status, picture, what):
    status = case.exit_status(120, f"the end of {what}")
    case.check(status == expected_status,
               f"{what}: exit status {status}, expected {expected_status}")
    case.expect(picture)
    case.wait_expected(f"the replay tool's last frame at the end of {what}", 5)
    lines = driver.find_element(By.ID, "log-lines").text
    case.check("Выиграл" in lines, f"{what}: the page shows no log line of the replay: {lines!r}")
    title = driver.find_element(By.ID, "log-title").text
    case.check(title == "tennis.dat of the replay", f"{what}: the log's heading is {title!r}")
    kept = driver.execute_script(KEPT_RUNS)
    case.check(kept == 0, f"{what}: the replay's log was kept with the player's runs ({kept})")
    shown = driver.execute_script("return document.body.classList.contains('graphics')")
    case.check(shown, f"{what}: the canvas is hidden at the end")


def check(args):
    case = PageCase(args.work, args.replay)
    site = Site(os.path.abspath(args.site))
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = driver = browser.driver
    try:
        # A damaged link: refused, with the reason, and nothing played.
        driver.get(site.url + "index.html#replay=Zm9v!")
        status = case.exit_status(15, "the damaged link's end")
        text = driver.find_element(By.ID, "console-text").text
        case.check(status == "2" and "the replay's link is damaged" in text,
                   f"a damaged link: status {status}, the page says {text!r}")

        # A link: at speed 4, then 16 chosen as it plays; keys pressed
        # meanwhile (Escape, a menu choice) take no part.
        with open(LINK_SCRIPT, "rb") as f:
            link = base64.urlsafe_b64encode(f.read()).decode().rstrip("=")
        log(f"the link of {os.path.basename(LINK_SCRIPT)} carries {len(link)} characters")
        picture = last_frame(case, "link", LINK_SCRIPT)
        driver.get(site.url + "index.html?speed=4#replay=" + link)
        wait_for(lambda: driver.execute_script(
            "return document.body.classList.contains('graphics')"), 15, "the replay's logo")
        driver.execute_script(WATCH_WAITS)
        wait_for(lambda: len(driver.execute_script("return window.qtWaits")) > 60, 60,
                 "the replay's waits")
        ActionChains(driver).send_keys(Keys.ESCAPE, "1", Keys.RETURN).perform()
        before = driver.execute_script("return window.qtWaits.filter((t) => t > 20)")
        driver.execute_script("""
            const speed = document.getElementById('speed');
            speed.value = '16';
            speed.dispatchEvent(new Event('change'));
            window.qtWaits = [];""")
        wait_for(lambda: len(driver.execute_script(
            "return window.qtWaits.filter((t) => t > 20)")) > 20 or
            driver.execute_script("return document.body.dataset.exitStatus"), 60,
            "waits at speed 16")
        after = driver.execute_script("return window.qtWaits.filter((t) => t > 20)")
        log(f"a frame's wait: median {statistics.median(before):.1f} ms at speed 4, "
            f"{statistics.median(after):.1f} ms at 16")
        # A frame's half second, at 4 and at 16 times the pace.
        case.check(115 <= statistics.median(before) <= 125 and statistics.median(after) <= 32,
                   f"the waits do not follow the speed: at 4 a median of "
                   f"{statistics.median(before)} ms, at 16 {statistics.median(after)} ms")
        expect_end(case, driver, "0", picture, "the link's replay")
        text = driver.find_element(By.ID, "console-text").text
        case.check("Thanks for playing!" in text, f"no closing lines below the replay: {text!r}")

        # A file dropped on the page (here, the page of the link's replay).
        picture = last_frame(case, "file", FILE_SCRIPT)
        with open(FILE_SCRIPT, "rb") as f:
            dropped = base64.b64encode(f.read()).decode()
        taken = driver.execute_script(DROP_FILE, dropped, "game.keys")
        case.check(taken, "the page does not take a dropped file")
        wait_for(lambda: driver.execute_script("return location.hash") == "#replay-file" and
                 driver.execute_script("return document.body.dataset.exitStatus") is None, 15,
                 "the page started again for the dropped file")
        expect_end(case, driver, "255", picture, "the dropped file's replay")

        # Its link, from the page's Link: the same replay again, from the address alone.
        driver.find_element(By.ID, "button-replay-link").click()
        url = driver.execute_script("return location.href")
        case.check("#replay=" in url, f"the Link gives the address {url!r}")
        log(f"the page's link of {os.path.basename(FILE_SCRIPT)} is {len(url)} characters long")
        driver.refresh()
        wait_for(lambda: driver.execute_script("return document.body.dataset.exitStatus") is None,
                 15, "the page started again from the link")
        expect_end(case, driver, "255", picture, "the Link's replay")

        # The same file opened with the button's chooser, from a game's page.
        driver.get(site.url + "index.html?speed=4")
        wait_for(lambda: driver.execute_script(
            "return document.body.classList.contains('graphics')"), 15, "the game's logo")
        # (The driver runs here: it takes the file's path as it is.)
        driver.file_detector = UselessFileDetector()
        driver.find_element(By.ID, "replay-choose").send_keys(FILE_SCRIPT)
        wait_for(lambda: driver.execute_script("return location.hash") == "#replay-file", 15,
                 "the page started again for the opened file")
        expect_end(case, driver, "255", picture, "the opened file's replay")
        case.check_no_page_errors(allowed=r".*the replay's link is damaged")
    finally:
        browser.close()
        site.close()
    case.finish()


def main():
    page_test_main("web_replays", check)


if __name__ == "__main__":
    main()
