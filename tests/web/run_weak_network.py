#!/usr/bin/env python3
"""The page under a network that fails it, after a visit kept its copy, in
a real headless Chromium:

- a new build's page whose game files cannot be reached (only index.html
  answers): the page says its game files are not all of its own build and
  offers to reload, and the kept older build's game is not run under it;
- a server that takes connections and never answers: the kept copy is
  served after a short wait, the logo on the canvas within 5 s.

    run_weak_network.py --site DIR --replay BIN --work DIR
"""

import os
import re
import shutil
import socket
import threading
import time

from harness import log, wait_for
from harness.browser import By, PageCase, Site, page_test_main
from harness.tennis import TitleScript


def build_hash(sw_js):
    start = sw_js.index("const kBuild = '") + len("const kBuild = '")
    return sw_js[start:sw_js.index("'", start)]


class OnlyThePage(Site):
    """The site, but every request other than the page itself ends without
    an answer (the connection closed), as a network that lost them would."""

    def __init__(self, folder, port):
        super().__init__(folder, port)
        handler_class = self.server.RequestHandlerClass.func
        parent_get = handler_class.do_GET

        def do_get(handler):
            if handler.path.split("?")[0] in ("/", "/index.html"):
                return parent_get(handler)
            self.requests.append((handler.path, "dropped"))
            handler.close_connection = True
        handler_class.do_GET = do_get


class Silent:
    """A server on the port that accepts every connection and never answers."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)
        self.held = []
        self.running = True
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    def close(self):
        self.running = False
        self.sock.close()
        for conn in self.held:
            conn.close()


CACHES = """
const done = arguments[arguments.length - 1];
caches.keys().then(done, (e) => done('failed: ' + e));
"""


def controlled(driver):
    return driver.execute_script("return navigator.serviceWorker.controller !== null")


def check(args):
    case = PageCase(args.work, args.replay)
    titles = TitleScript()
    _, frames = case.replay("title-screens", f"{titles.logo_ms[1]} Ctrl+Break\n", 1)
    case.logo = case.frame_between(frames, *titles.logo_ms, "the logo")
    folder = os.path.join(case.work, "site")
    shutil.copytree(os.path.abspath(args.site), folder)
    index_path = os.path.join(folder, "index.html")
    sw_path = os.path.join(folder, "sw.js")
    original_index = case.read(index_path, "r")
    original_sw = case.read(sw_path, "r")

    from harness.browser import Browser
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = driver = browser.driver
    site = Site(folder)
    port = site.server.server_address[1]
    url = site.url + "index.html"
    try:
        # One visit keeps the copy.
        driver.get(url)
        wait_for(lambda: controlled(driver), 15, "the service worker in charge of the page")
        case.wait_screen(case.logo, "logo online", 15)

        # A new build on the server, of which only the page itself answers.
        game_build = re.search(r'src="game\.js\?build=(\w+)"', original_index).group(1)
        with open(index_path, "w") as f:
            f.write(original_index.replace(game_build, "fedcba9876543210"))
        with open(sw_path, "w") as f:
            f.write(original_sw.replace(build_hash(original_sw), "0123456789abcdef")
                    .replace(game_build, "fedcba9876543210"))
        site.close()
        site = OnlyThePage(folder, port)
        driver.get(url)
        text = wait_for(lambda: driver.find_element(By.ID, "console-text").text, 15,
                        "the page's message")
        case.check("not all of its own build" in text,
                   f"with only index.html reachable the page says {text!r}")
        button = driver.find_element(By.ID, "restart")
        case.check(button.is_displayed() and button.text == "Reload",
                   f"the page offers {button.text!r}, displayed {button.is_displayed()}")
        ran = driver.execute_script(
            "return typeof Module !== 'undefined' && document.body.classList.contains('graphics')")
        case.check(not ran, "the kept older build's game runs under the new page")
        asked = [path for path, _ in site.requests if path.startswith("/game.")]
        case.check("/game.js?build=fedcba9876543210" in asked,
                   f"the page asked for its game as {asked}")
        log(f"only index.html reachable: the page says {text.strip()!r}")

        # The server whole again: Reload plays the new build, and keeps it.
        site.close()
        site = Site(folder, port)
        button.click()
        case.wait_screen(case.logo, "logo after Reload", 20)
        wait_for(lambda: any(name.endswith(" 0123456789abcdef")
                             for name in driver.execute_async_script(CACHES)),
                 15, "the new build's copy kept")

        # A server that accepts and never answers: the copy, within 5 s.
        site.close()
        site = None
        silent = Silent(port)
        try:
            started = time.monotonic()
            # Marked, so that the logo looked for is the new page's.
            driver.execute_script("window.qtOldPage = true; location.reload()")
            wait_for(lambda: driver.execute_script("return window.qtOldPage !== true"), 5,
                     "the page loaded again")
            left = 5 - (time.monotonic() - started)
            case.wait_screen(case.logo, "logo from a server that never answers", max(left, 0.1))
            log(f"the logo is on the canvas {time.monotonic() - started:.1f} s after the "
                f"reload, with {len(silent.held)} connections never answered")
        finally:
            silent.close()

    finally:
        browser.close()
        if site is not None:
            site.close()
    case.finish()


def main():
    page_test_main("web_weak_network", check, needs="sw.js")


if __name__ == "__main__":
    main()
