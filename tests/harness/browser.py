"""The page in a headless Chromium: a server for the page's folder and a
browser driven through Selenium (Debian's python3-selenium), for the browser
tests and the benchmark, and PageCase, a test case that plays the page.
Without Selenium, Chromium or its driver, making a Browser is a Skip."""

import argparse
import base64
import ctypes
import functools
import hashlib
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import urllib.request

from .core import Case, Failure, Skip, log, main, require_tools, wait_for
from .images import SCREEN_H, SCREEN_W, Image, diff_pixels, save_difference
from .replay import Replays, frame_between
from .tennis import NAME1

try:
    from selenium import webdriver
    from selenium.webdriver.chromium.remote_connection import ChromiumRemoteConnection
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import WebDriverException
except ImportError:
    webdriver = ActionChains = By = Keys = None
    WebDriverException = Exception


# The game's canvas as RGB bytes, base64.
READ_CANVAS = """
const data = document.getElementById('screen-canvas').getContext('2d')
    .getImageData(0, 0, 640, 480).data;
const rgb = new Uint8Array(640 * 480 * 3);
for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
  rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2];
}
let s = '';
for (let i = 0; i < rgb.length; i += 0x8000) {
  s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
}
return btoa(s);
"""


# WebKitGTK's browser for its driver, in Debian's webkit2gtk-driver.
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def require_webkit():
    """Skips unless Selenium, WebKitWebDriver, its browser and Xvfb are there."""
    if webdriver is None:
        raise Skip("Selenium is missing (scripts/install-deps browser installs it)")
    require_tools("WebKitWebDriver", "Xvfb", group="browser")
    if not os.access(MINIBROWSER, os.X_OK):
        raise Skip(f"no {MINIBROWSER} (scripts/install-deps browser installs it)")


def require_browser():
    """Skips unless Selenium, Chromium and chromedriver are there."""
    if webdriver is None:
        raise Skip("Selenium is missing (scripts/install-deps browser installs it)")
    require_tools("chromium", "chromedriver", group="browser")


# The tree the tests belong to, whose page they must test.
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def check_page_sources(site, source=SOURCE_DIR):
    """Fails unless the page in site was built from the sources of this tree
    as they are now: its sources.sha256 (platform/web/page_sources.cmake)
    names every file it came from and that file's hash."""
    stamp = os.path.join(site, "sources.sha256")
    again = "the web preset builds it anew (scripts/web)"
    if not os.path.isfile(stamp):
        raise Failure(f"the page in {site} has no sources.sha256, so it may be any build's: {again}")
    with open(stamp) as f:
        entries = [line.rstrip("\n").split("  ", 1) for line in f if line.strip()]
    changed = []
    for digest, path in entries:
        try:
            with open(os.path.join(source, path), "rb") as f:
                if hashlib.sha256(f.read()).hexdigest() != digest:
                    changed.append(path)
        except FileNotFoundError:
            changed.append(path + " (gone)")
    if changed:
        shown = ", ".join(changed[:5]) + (f" and {len(changed) - 5} more" if len(changed) > 5 else "")
        raise Failure(f"the page in {site} is not built from this tree ({source}): "
                      f"{shown} changed since; {again}")


def page_test_main(name, run, replay=True, needs="index.html"):
    """The entry of a page test: takes --site (the folder scripts/web builds),
    --work and, with replay, --replay; skips, saying why, when the page (its
    file needs) or the browser is missing; else run(args), under main()."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the folder scripts/web builds")
    if replay:
        parser.add_argument("--replay", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    def body():
        if not os.path.isfile(os.path.join(args.site, needs)):
            raise Skip(f"no page in {args.site}: scripts/web builds it")
        check_page_sources(args.site)
        require_browser()
        run(args)

    main(name, body)


def viewports_test_main(name, viewports, play):
    """page_test_main for a test that plays each of viewports in turn,
    play(args, site, viewport), against one Site."""
    def run(args):
        site = Site(os.path.abspath(args.site))
        try:
            for viewport in viewports:
                play(args, site, viewport)
        finally:
            site.close()

    page_test_main(name, run)


class Site:
    """Serves the page's folder on a port of 127.0.0.1 (a free one unless
    given), noting each request."""

    def __init__(self, folder, port=0):
        self.requests = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def log_request(self, code="-", size="-"):
                site.requests.append((self.path, int(code) if str(code).isdigit() else code))

        handler = functools.partial(Handler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def _end_with_parent():
    """A test that is killed (a timeout) takes its browser along (PR_SET_PDEATHSIG)."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


class Browser:
    """Headless Chromium and a chromedriver attached to it, both started here
    and reached at 127.0.0.1 (a minimal machine may have no name for localhost)."""

    def __init__(self, downloads):
        require_browser()
        self.profile = tempfile.mkdtemp(prefix="qt-web-profile-")
        self.chromium = self.service = self.driver = None
        try:
            self._start(downloads)
        except BaseException:
            self.close()
            raise

    def _start(self, downloads):
        args = [shutil.which("chromium"),
                "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + self.profile, "--window-size=1400,1000",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.chromium = subprocess.Popen(args + ["about:blank"], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def devtools_port():
            if self.chromium.poll() is not None:
                raise Failure(f"chromium ended with {self.chromium.returncode}")
            try:
                with open(port_file) as f:
                    return f.readline().strip()
            except OSError:
                return None

        debugger = "127.0.0.1:" + wait_for(devtools_port, 30, "Chromium's DevTools port")

        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        driver_path = shutil.which("chromedriver")
        self.service = subprocess.Popen([driver_path, f"--port={port}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=_end_with_parent)
        url = f"http://127.0.0.1:{port}"

        def driver_ready():
            if self.service.poll() is not None:
                raise Failure(f"chromedriver ended with {self.service.returncode}")
            try:
                with urllib.request.urlopen(url + "/status", timeout=1) as response:
                    return response.status == 200
            except OSError:
                return False

        wait_for(driver_ready, 20, "chromedriver")
        options = webdriver.ChromeOptions()
        options.debugger_address = debugger
        connection = ChromiumRemoteConnection(url, vendor_prefix="goog", browser_name="chrome",
                                              keep_alive=True)
        self.driver = webdriver.Remote(command_executor=connection, options=options)
        self.cdp("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})

    def canvas(self):
        """What the page's canvas shows, as an Image."""
        rgb = base64.b64decode(self.driver.execute_script(READ_CANVAS))
        return Image(SCREEN_W, SCREEN_H, rgb)

    def cdp(self, command, params):
        return self.driver.execute("executeCdpCommand", {"cmd": command, "params": params})

    def close(self):
        if self.driver is not None:
            self.driver.quit()
        for process in (self.service, self.chromium):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(10)
        shutil.rmtree(self.profile, ignore_errors=True)


class WebKitBrowser:
    """WebKitGTK (the engine of Safari) through its WebDriver, on an Xvfb of
    its own large enough for the largest window asked for. It has no
    DevTools: no device emulation, touch or download folder, and its window
    is at least 447 pixels wide: a phone's page goes in a frame of that size
    (framed_site)."""

    def __init__(self, width=2600, height=1600):
        require_webkit()
        from .x11 import XServer
        self.xserver = XServer(width, height, layouts=False)
        self.driver = None
        self.xserver.__enter__()
        try:
            options = webdriver.WebKitGTKOptions()
            options.binary_location = MINIBROWSER
            options.add_argument("--automation")
            os.environ["DISPLAY"] = self.xserver.display
            try:
                self.driver = webdriver.WebKitGTK(
                    executable_path=shutil.which("WebKitWebDriver"), options=options)
            except WebDriverException as error:
                # The driver itself never answered (seen in a minimal chroot):
                # this machine cannot run WebKit, which is not the page's fault.
                if "Can not connect to the Service" not in str(error):
                    raise
                raise Skip(f"WebKitWebDriver did not start here: {str(error).strip()}") from error
        except BaseException:
            self.close()
            raise

    def canvas(self):
        rgb = base64.b64decode(self.driver.execute_script(READ_CANVAS))
        return Image(SCREEN_W, SCREEN_H, rgb)

    def close(self):
        if self.driver is not None:
            self.driver.quit()
            self.driver = None
        self.xserver.__exit__(None, None, None)


FRAME_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>body { margin: 0; } iframe { border: 0; display: block; }
</style></head><body><script>
const size = new URLSearchParams(location.search);
const frame = document.createElement('iframe');
frame.width = size.get('w');
frame.height = size.get('h');
frame.src = size.get('page');
document.body.append(frame);
</script></body></html>
"""


def framed_site(folder, work):
    """A folder of links to the page's files and frame.html, which shows
    frame.html?w=W&h=H&page=index.html in a frame of W x H CSS pixels."""
    framed = os.path.join(work, "framed-site")
    shutil.rmtree(framed, ignore_errors=True)
    os.makedirs(framed)
    for name in os.listdir(folder):
        os.symlink(os.path.abspath(os.path.join(folder, name)), os.path.join(framed, name))
    with open(os.path.join(framed, "frame.html"), "w") as f:
        f.write(FRAME_PAGE)
    return framed


# The expected pictures are handed to the page before the key that should
# bring one of them (a game's first frame shows for only half a second); each
# poll then only asks which of them the canvas holds, -1 for none.
SET_EXPECTED = """
window.qtExpected = arguments[0].map((text) => {
  const bytes = atob(text);
  const rgb = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) rgb[i] = bytes.charCodeAt(i);
  return rgb;
});
"""
CANVAS_MATCHES = """
const canvas = document.getElementById('screen-canvas');
if (getComputedStyle(canvas).display === 'none') return -1;
const data = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
return window.qtExpected.findIndex((rgb) => {
  for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
    if (data[i] !== rgb[j] || data[i + 1] !== rgb[j + 1] || data[i + 2] !== rgb[j + 2]) {
      return false;
    }
  }
  return true;
});
"""

# NAME1 typed on a Russian layout: each letter with its key's code, and Shift.
RUSSIAN_KEYS = {"П": ("KeyG", True), "ё": ("Backquote", False), "т": ("KeyN", False),
                "р": ("KeyH", False)}
assert set(NAME1) <= set(RUSSIAN_KEYS)


class PageCase(Case):
    """A case that plays the page: its scratch directory (downloads land in
    work/downloads), the replay tool's frames to compare with (given
    replay), and the page's canvas, keys and downloads once open_page() has
    served a folder and started a browser (or the test has set url, browser
    and driver itself)."""

    def __init__(self, work, replay=None):
        super().__init__(work)
        self.downloads = self.path("downloads")
        os.makedirs(self.downloads)
        self.site = self.browser = self.driver = self.url = None
        self.replays = Replays(replay, self.work) if replay else None

    def replay(self, name, script, seed=1):
        return self.replays.script(name, script, seed)

    frame_between = staticmethod(frame_between)

    @staticmethod
    def read(path, mode="rb"):
        with open(path, mode) as f:
            return f.read()

    def open_page(self, folder, page="index.html"):
        """Serves folder, starts the browser; the driver, at nothing yet."""
        self.site = Site(folder)
        self.url = self.site.url + page
        self.browser = Browser(self.downloads)
        self.driver = self.browser.driver
        return self.driver

    def close_page(self):
        if self.browser is not None:
            self.browser.close()
        if self.site is not None:
            self.site.close()

    # --- the page ---

    def canvas(self):
        return self.browser.canvas()

    def expect(self, *pictures):
        self.expected = pictures
        self.driver.execute_script(SET_EXPECTED,
                                   [base64.b64encode(p.rgb).decode() for p in pictures])

    def wait_expected(self, what, timeout_s):
        """Waits until the canvas shows one of the expected pictures; its index."""
        def shown():
            index = self.driver.execute_script(CANVAS_MATCHES)
            return None if index < 0 else index + 1

        try:
            index = wait_for(shown, timeout_s, what, interval_s=0.02) - 1
        except Failure:
            if not self.expected:
                raise
            shot = self.canvas()
            expected = min(self.expected, key=lambda p: len(diff_pixels(shot, p)))
            raise Failure(f"{what}: after {timeout_s:g} s, "
                          + save_difference(self.work, what, shot, expected)) from None
        log(f"page shows {what}, pixel for pixel")
        return index

    def wait_screen(self, expected, what, timeout_s, after=None):
        """Expects the picture, then does after() (a key), then waits for it."""
        self.expect(expected)
        if after is not None:
            after()
        self.wait_expected(what, timeout_s)

    def exit_status(self, timeout_s, what="the end of the run"):
        """The exit status the page shows once the run has ended."""
        return wait_for(lambda: self.driver.execute_script(
            "return document.body.dataset.exitStatus"), timeout_s, what)

    def check_no_page_errors(self, allowed=None):
        """Checks that the browser logged no error, but those whose message
        matches the pattern allowed."""
        errors = [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE" and
                  not (allowed and re.match(allowed, e["message"]))]
        self.check(not errors, f"the page logged errors: {errors}")

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def ctrl(self, letter):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(letter) \
            .key_up(Keys.CONTROL).perform()

    def key_event(self, code, key, vk, shift=False, alt=False, text=""):
        """A key as the browser's input sees it from the keyboard, with its code."""
        modifiers = (1 if alt else 0) | (8 if shift else 0)
        for kind in ("keyDown" if text else "rawKeyDown", "keyUp"):
            self.cdp("Input.dispatchKeyEvent", {
                "type": kind, "code": code, "key": key, "windowsVirtualKeyCode": vk,
                "modifiers": modifiers, "text": text if kind == "keyDown" else "",
                "unmodifiedText": text.lower() if kind == "keyDown" else ""})

    def cdp(self, command, params):
        return self.browser.cdp(command, params)

    def type_russian(self, text):
        for letter in text:
            code, shift = RUSSIAN_KEYS[letter]
            vk = ord(code[-1]) if code.startswith("Key") else 0xC0
            self.key_event(code, letter, vk, shift=shift, text=letter)

    def page_state(self):
        return self.driver.execute_script("""
            const active = document.activeElement;
            return {selection: String(window.getSelection()),
                    focus: active ? active.tagName + (active.id ? '#' + active.id : '') : '',
                    scrollY: window.scrollY, url: location.href};""")

    def check_still_on_page(self, after):
        state = self.page_state()
        self.check(state["selection"] == "" and state["focus"] == "BODY" and
                   state["scrollY"] == 0 and state["url"] == self.url,
                   f"after {after} the page changed: {state}")

    def downloaded(self, name, timeout_s=10):
        # Chromium reserves the name with an empty file at once and writes
        # the bytes into a .crdownload beside it, renamed over it at the end.
        path = os.path.join(self.downloads, name)
        seen = []

        def finished():
            partial = any(f.endswith(".crdownload") for f in os.listdir(self.downloads))
            state = None if partial or not os.path.isfile(path) else os.path.getsize(path)
            seen.append(state)
            # Unchanged for a quarter of a second: the writing has ended.
            return state is not None and seen[-6:] == [state] * 6

        wait_for(finished, timeout_s, f"the download of {name}")
        return self.read(path)
