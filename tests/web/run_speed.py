#!/usr/bin/env python3
"""The page's choice of pace, in a real headless Chromium: index.html?speed=N
(or the Speed selector, which loads that address) runs the game with its
--speed N, so a training game's frames come every 500/N ms; a speed that is
no choice is the game's own one-line mistake, with status 2.

    run_speed.py --site DIR --work DIR
"""

import os
import statistics

from harness import log, wait_for
from harness.browser import ActionChains, Browser, By, Keys, PageCase, Site, page_test_main

SPEED = 4

# Notes every wait the program hands to the page: when, and for how long.
WATCH_WAITS = """
window.qtWaits = [];
const wait = QuorvalentWeb.wait;
QuorvalentWeb.wait = (timeoutMs) => {
  window.qtWaits.push([performance.now(), timeoutMs]);
  return wait(timeoutMs);
};
"""


def check(args):
    case = PageCase(args.work)
    site = Site(os.path.abspath(args.site))
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = driver = browser.driver
    try:
        driver.get(site.url + "index.html?speed=9")
        status = case.exit_status(15)
        text = driver.find_element(By.ID, "console-text").text
        expected = ("quorvalent-tennis: the speed must be a whole number from 1 to 4, not '9' "
                    "(see quorvalent-tennis --help)")
        case.check(status == "2" and text.strip() == expected,
                   f"?speed=9: status {status}, the page says {text!r}; expected 2 and "
                   f"{expected!r}")

        driver.get(site.url + f"index.html?speed={SPEED}")
        wait_for(lambda: driver.execute_script(
            "return document.body.classList.contains('graphics')"), 15, "the logo")
        chosen = driver.find_element(By.ID, "speed").get_attribute("value")
        case.check(chosen == str(SPEED), f"the Speed selector shows {chosen}, expected {SPEED}")
        driver.execute_script(WATCH_WAITS)
        # Training: a frame's hold every frame, with nothing to wait for between.
        ActionChains(driver).send_keys(Keys.SPACE, Keys.RETURN, "A", Keys.RETURN, "B", Keys.RETURN,
                                       "3").perform()
        frame_ms = 500 / SPEED

        def waits():
            return driver.execute_script("return window.qtWaits")

        wait_for(lambda: sum(1 for _, t in waits() if t > frame_ms / 2) > 30, 30,
                 "thirty frames of the training game")
        every = [w for w in waits() if w[1] > 0]
        holds = [i for i, (_, t) in enumerate(every) if t > frame_ms / 2][-25:]
        asked = statistics.median(every[i][1] for i in holds)
        # From one hold to the next: the time the page was asked to wait in
        # between (the frame's other, shorter delays too), and the time it took.
        periods = [(every[b][0] - every[a][0], sum(t for _, t in every[a:b]))
                   for a, b in zip(holds, holds[1:])]
        took = statistics.median(p for p, _ in periods)
        waited = statistics.median(w for _, w in periods)
        log(f"?speed={SPEED}: each frame's hold asks the page for {asked:.1f} ms; a frame "
            f"waits {waited:.1f} ms in all and takes {took:.1f} ms (medians of {len(holds)})")
        case.check(frame_ms - 2 <= asked <= frame_ms,
                   f"?speed={SPEED}: a frame's hold asks for {asked:.1f} ms, expected "
                   f"{frame_ms:.0f}")
        case.check(waited <= took <= waited + 15,
                   f"?speed={SPEED}: a frame that waits {waited:.1f} ms takes {took:.1f} ms")
    finally:
        browser.close()
        site.close()
    case.finish()


def main():
    page_test_main("web_speed", check, replay=False)


if __name__ == "__main__":
    main()
