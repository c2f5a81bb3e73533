#!/usr/bin/env python3
"""The page's results of every run, in a real headless Chromium: each run's
tennis.dat is kept in the browser's storage, listed by run after the page is
loaded again, and downloaded with the bytes the game wrote; a full storage,
or one the browser blocks, is said on the page and play goes on. Also: once
a run has ended, only the controls that need no game stay usable.

    run_results.py --site DIR --work DIR

Each run plays a training game with no key, so every ball is missed; the
browser's virtual time lets the game's half-second frames pass at once, so
the game reaches its 15 points (and a log line) in well under a second.
"""

import os

from harness import log, wait_for
from harness.browser import ActionChains, Browser, By, Keys, PageCase, Site, page_test_main

GAME_CONTROLS = {"button-fullscreen", "button-quit", "button-break", "button-screenshot"}
# What needs no running game: a new run, the log's download, a replay, the
# sound's, the touch controls' and the gamepads' switches.
PAGE_CONTROLS = {"restart", "button-log", "button-replay", "button-sound", "button-touch",
                 "button-pads"}

LISTED_RUNS = """
return [...document.querySelectorAll('#results-runs > li')].map((li) => ({
  summary: li.querySelector('summary').firstChild.textContent,
  lines: [...li.querySelectorAll('ol li')].map((line) => line.textContent),
  file: li.querySelector('summary button').title}));
"""

# Fills the page's storage to the last few bytes, as years of play or another
# part of the site could.
FILL_STORAGE = """
let size = 1 << 20;
let n = 0;
let error = '';
while (size >= 1) {
  try {
    localStorage.setItem('filler-' + n++, 'x'.repeat(size));
  } catch (e) {
    error = e.name;
    size >>= 1;
  }
}
return error;
"""

# What a page meets when the browser keeps no data for its site.
BLOCK_STORAGE = """
Object.defineProperty(window, 'localStorage', {get() {
  throw new DOMException('Access is denied for this document.', 'SecurityError');
}});
"""


def controls(case):
    return case.driver.execute_script("""
        return [...document.querySelectorAll('button')].filter((b) => b.offsetParent !== null)
            .map((b) => [b.id, b.disabled]);""")


def play_run(case):
    """From the logo to the end of a run with one training game logged; the
    run's own tennis.dat, as "Download tennis.dat" saves it."""
    driver = case.driver
    wait_for(lambda: driver.execute_script("return document.body.classList.contains('graphics')"),
             15, "the logo")
    # The keys wait in the keyboard's queue until each screen reads them.
    ActionChains(driver).send_keys(Keys.SPACE, Keys.RETURN, "A", Keys.RETURN, "B", Keys.RETURN,
                                   "3").perform()
    wait_for(lambda: driver.execute_script(
        "return document.querySelectorAll('#log-lines li').length > 0"), 20, "a log line")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("q").key_up(Keys.CONTROL).perform()
    status = case.exit_status(20)
    case.check(status == "0", f"exit status {status}, expected 0")
    shown = driver.execute_script(
        "return [...document.querySelectorAll('#log-lines li')].map(li => li.textContent)")
    driver.find_element(By.ID, "button-log").click()
    own = case.downloaded("tennis.dat")
    os.remove(os.path.join(case.downloads, "tennis.dat"))
    case.check(own != b"" and shown == own.decode("cp866").splitlines(),
               f"the page listed {shown} while its tennis.dat holds {own!r}")
    log(f"a run logged {len(shown)} games")
    return own


def check_end_controls(case, after):
    """Once the run has ended, with the touch controls on too: only the
    controls that need no game are left."""
    driver = case.driver
    driver.find_element(By.ID, "button-touch").click()
    shown = controls(case)
    disabled = {name for name, off in shown if off}
    case.check(disabled == GAME_CONTROLS,
               f"after {after} the disabled controls are {sorted(disabled)}, "
               f"expected {sorted(GAME_CONTROLS)}: {shown}")
    usable = {name for name, off in shown if not off}
    case.check(usable == PAGE_CONTROLS,
               f"after {after} the usable controls are {sorted(usable)}, "
               f"expected {sorted(PAGE_CONTROLS)}")
    driver.find_element(By.ID, "button-touch").click()


def play_again(case):
    case.driver.execute_script("window.qtOldPage = true")
    case.driver.find_element(By.ID, "restart").click()
    wait_for(lambda: case.driver.execute_script("return window.qtOldPage === undefined"), 15,
             "the page loaded again")


def check_listed(case, runs):
    """The earlier runs beside the game: newest first, each with its lines."""
    listed = case.driver.execute_script(LISTED_RUNS)
    expected = [run.decode("cp866").splitlines() for run in reversed(runs)]
    case.check([run["lines"] for run in listed] == expected,
               f"the page lists the runs {listed}, expected the lines {expected}")
    for run, lines in zip(listed, expected):
        games = "1 game" if len(lines) == 1 else f"{len(lines)} games"
        case.check(run["summary"].endswith(", " + games), f"the run is called {run['summary']!r}")
    return listed


def check(args):
    case = PageCase(args.work)
    site = Site(os.path.abspath(args.site))
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = driver = browser.driver
    try:
        driver.get(site.url + "index.html")
        browser.cdp("Emulation.setVirtualTimePolicy", {"policy": "advance"})

        runs = []
        for n in range(2):
            runs.append(play_run(case))
            if n == 0:
                check_end_controls(case, "Ctrl+Q")
            check_listed(case, runs[:-1])
            play_again(case)

        # Loaded twice: both runs, each downloaded alone and all together.
        wait_for(lambda: driver.execute_script("return document.body.classList.contains('graphics')"),
                 15, "the logo of the third run")
        listed = check_listed(case, runs)
        buttons = driver.find_elements(By.CSS_SELECTOR, "#results-runs summary button")
        for button, run, expected in zip(buttons, listed, reversed(runs)):
            button.click()
            got = case.downloaded(run["file"])
            case.check(got == expected, f"{run['file']} holds {got!r}, expected {expected!r}")
        driver.find_element(By.ID, "results-all").click()
        got = case.downloaded("tennis-all.dat")
        case.check(got == b"".join(runs), f"tennis-all.dat holds {got!r}, expected {runs!r}")
        case.check(len({run["file"] for run in listed}) == len(listed),
                   f"two runs download under one name: {listed}")

        # A full storage: one line on the page, and the game plays on.
        error = driver.execute_script(FILL_STORAGE)
        case.check(error == "QuotaExceededError", f"filling the storage ended with {error!r}")
        problem = driver.find_element(By.ID, "results-problem")
        case.check(not problem.is_displayed(), "a problem shown before the storage was used")
        own = play_run(case)
        case.check(problem.is_displayed() and problem.text == "Storage full: this run is not kept.",
                   f"a full storage is not said: {problem.text!r}")
        log(f"with a full storage the page says: {problem.text}")
        check_listed(case, runs)

        case.check(own != b"", "no game logged with a full storage")

        # No storage at all, as when the browser blocks a site's data: the
        # page says so at once, and the game plays on.
        browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": BLOCK_STORAGE})
        play_again(case)
        problem = driver.find_element(By.ID, "results-problem")
        case.check(problem.is_displayed() and problem.text == "No storage here: runs are not kept.",
                   f"a blocked storage is not said: {problem.text!r}")
        case.check(play_run(case) != b"", "no game logged with a blocked storage")
        check_listed(case, [])

        # A run left at the logo (a title screen, with controls of its own).
        play_again(case)
        wait_for(lambda: driver.execute_script("return document.body.classList.contains('graphics')"),
                 15, "the logo of the last run")
        driver.find_element(By.ID, "button-break").click()
        case.exit_status(20, "the end of the run after Ctrl+Break")
        check_end_controls(case, "Ctrl+Break at the logo")

        # Under virtual time the browser's own fetches of the icons, cut short
        # by the next load, are said to have failed (never without it; the
        # offline test checks the icons).
        case.check_no_page_errors(allowed=r"\S+/icon-\d+\.png - Failed to load resource")
    finally:
        browser.close()
        site.close()
    case.finish()


def main():
    page_test_main("web_results", check, replay=False)


if __name__ == "__main__":
    main()
