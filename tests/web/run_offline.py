#!/usr/bin/env python3
"""The page offline and installable, in a real headless Chromium: after one
visit it loads and plays with its server gone, a new build served is the one
the next visit plays (and then the one kept), the browser finds it installable
(manifest, icons), and opened as a file it says it needs a web server.

    run_offline.py --site DIR --replay BIN --work DIR

The page is served from a copy of DIR in a folder of a site, beside another
copy whose offline copy must survive; the test changes it into a new build.
Going offline is stopping the server, as a phone out of reach would find it.
"""

import os
import re
import shutil

from harness import log, wait_for
from harness.browser import ActionChains, Browser, By, Keys, PageCase, Site, page_test_main
from harness.tennis import TitleScript

CACHES = """
const done = arguments[arguments.length - 1];
caches.keys().then(done, (e) => done('failed: ' + e));
"""


def plays(case, what):
    """The logo on the canvas, and a key that passes it to the welcome screen."""
    case.wait_screen(case.logo, f"logo {what}", 15)
    case.wait_screen(case.welcome, f"welcome screen {what}", 5,
                     after=lambda: ActionChains(case.driver).send_keys(Keys.SPACE).perform())


def build_hash(sw_js):
    start = sw_js.index("const kBuild = '") + len("const kBuild = '")
    return sw_js[start:sw_js.index("'", start)]


def check(args):
    case = PageCase(args.work, args.replay)
    titles = TitleScript()
    _, frames = case.replay("title-screens", f"{titles.logo_ms[1]} Space\n"
                            f"{titles.welcome_ms[1]} Ctrl+Break\n", 1)
    case.logo = case.frame_between(frames, *titles.logo_ms, "the logo")
    case.welcome = case.frame_between(frames, *titles.welcome_ms, "the welcome screen")

    # The page in a folder of a site, beside another copy of it.
    root = os.path.join(case.work, "site")
    folder = os.path.join(root, "tennis")
    shutil.copytree(os.path.abspath(args.site), folder)
    shutil.copytree(os.path.abspath(args.site), os.path.join(root, "other"))
    sw_path = os.path.join(folder, "sw.js")
    first_hash = build_hash(case.read(sw_path, "r"))

    site = Site(root)
    port = site.server.server_address[1]
    other_cache = f"quorvalent-tennis {site.url}other/ {first_hash}"
    case.url = site.url + "tennis/index.html"

    def cache(build):
        return f"quorvalent-tennis {site.url}tennis/ {build}"

    def controlled():
        return driver.execute_script("return navigator.serviceWorker.controller !== null")
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = driver = browser.driver
    try:
        driver.get(site.url + "other/index.html")
        wait_for(controlled, 15, "the other copy's service worker in charge of it")
        driver.get(case.url)
        wait_for(controlled, 15, "the service worker in charge of the page")
        cached = sorted(driver.execute_async_script(CACHES))
        expected = sorted([other_cache, cache(first_hash)])
        case.check(cached == expected, f"the site's caches are {cached}, expected {expected}")
        installable = browser.cdp("Page.getInstallabilityErrors", {})["value"]
        case.check(installable["installabilityErrors"] == [],
                   f"Chromium finds the page not installable: {installable}")
        icons = [r for r in site.requests if r[0].startswith("/tennis/icon-")]
        case.check(icons and all(code == 200 for _, code in icons),
                   f"the page's icons were fetched as {icons}")
        plays(case, "online")

        # No server: the page still loads and plays.
        site.close()
        driver.refresh()
        plays(case, "offline")
        driver.get(site.url + "tennis/")
        plays(case, "offline, at the folder's address")

        # A new build on the server, as the build writes one: the next visit,
        # even in the same tab, plays it at once, and it is the one kept.
        with open(os.path.join(folder, "game.js"), "a") as f:
            f.write("\nwindow.qtBuild = 'next';\n")
        index_path = os.path.join(folder, "index.html")
        index = case.read(index_path, "r")
        game_build = re.search(r'src="game\.js\?build=(\w+)"', index).group(1)
        with open(index_path, "w") as f:
            f.write(index.replace(game_build, "fedcba9876543210"))
        sw_js = case.read(sw_path, "r")
        with open(sw_path, "w") as f:
            f.write(sw_js.replace(first_hash, "0123456789abcdef")
                    .replace(game_build, "fedcba9876543210"))
        site = Site(root, port)
        driver.get(case.url)
        plays(case, "of the new build")
        build = driver.execute_script("return window.qtBuild")
        case.check(build == "next", f"the visit after a new build plays the old one ({build})")
        # (The new service worker fetches its own copy besides, by the same names.)
        fetched = [path for path, _ in site.requests if path.startswith("/tennis/game.")]
        case.check(set(fetched) == {"/tennis/game.js?build=fedcba9876543210",
                                    "/tennis/game.wasm?build=fedcba9876543210"},
                   f"the new build's program was fetched as {fetched}")
        expected = sorted([other_cache, cache("0123456789abcdef")])
        wait_for(lambda: sorted(driver.execute_async_script(CACHES)) == expected,
                 15, "the new build's copy in place of the old one, the other copy's kept")
        site.close()
        driver.refresh()
        plays(case, "of the new build offline")
        build = driver.execute_script("return window.qtBuild")
        case.check(build == "next", f"offline, the page plays the old build ({build})")

        case.check_no_page_errors()

        # Opened as a file: no game, a message, and no game's buttons.
        driver.get("file://" + os.path.join(folder, "index.html"))
        text = wait_for(lambda: driver.find_element(By.ID, "console-text").text, 10,
                        "the page's message")
        case.check("web server" in text, f"opened as a file, the page says {text!r}")
        enabled = driver.execute_script("""
            return [...document.querySelectorAll('[data-needs-game]')]
                .filter((b) => !b.disabled).map((b) => b.id);""")
        case.check(enabled == [], f"opened as a file, the page offers {enabled}")

    finally:
        browser.close()
        site.close()
    log(f"served {len(site.requests)} requests after the new build")
    case.finish()


def main():
    page_test_main("web_offline", check, needs="sw.js")


if __name__ == "__main__":
    main()
