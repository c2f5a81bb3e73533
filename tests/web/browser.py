"""The page in a headless Chromium: a server for the page's folder and a
browser driven through Selenium, for the browser tests and the benchmark."""

import ctypes
import functools
import http.server
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.request

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import SKIP_STATUS, Failure, wait_for  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chromium.remote_connection import ChromiumRemoteConnection
except ImportError:
    print(f"SKIPPED: Selenium is missing (scripts/install-deps browser installs it)", flush=True)
    sys.exit(SKIP_STATUS)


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
        self.profile = tempfile.mkdtemp(prefix="qt-web-profile-")
        self.chromium = self.service = self.driver = None
        try:
            self._start(downloads)
        except BaseException:
            self.close()
            raise

    def _start(self, downloads):
        args = [shutil.which("chromium") or "/usr/bin/chromium",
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
        driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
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
