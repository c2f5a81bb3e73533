#!/usr/bin/env python3
"""The game's window under a real X server without a window manager.

    x11_window_test.py CASE --tennis BIN

one-window: a run creates exactly one top-level window (xev on the root).
huge-window: a window resized to 32767x32767 is survived and brought back.
fullscreen: Alt+Enter fills the display with the picture letterboxed at the
right place, and quick toggles do not hold the game up.
"""

import argparse
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "Quorvalent Tennis"


class Failure(Exception):
    pass


def wait_for(what, timeout_s, description):
    deadline = time.monotonic() + timeout_s
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {description}")
        time.sleep(0.02)


class Session:
    """Xvfb of its own, the game in a scratch directory, xdotool."""

    def __init__(self, tennis, size="1024x768"):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      size + "x24", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 15)
            piece = os.read(read_end, 16) if ready else b""
            if not piece:
                raise Failure("Xvfb did not start")
            number += piece
        os.close(read_end)
        self.work = tempfile.mkdtemp(prefix="qt-x11-window-")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("SDL_") and k != "WAYLAND_DISPLAY"}
        self.env.update(DISPLAY=":" + number.decode().strip(), SDL_AUDIODRIVER="dummy")
        self.tennis = tennis
        self.game = None
        self.window = None

    def start(self):
        self.game = subprocess.Popen([self.tennis], cwd=self.work, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)

        def found():
            if self.game.poll() is not None:
                raise Failure(f"the game ended with status {self.game.returncode}")
            ids = self.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$",
                               check=False).split()
            return ids[0] if ids else None

        self.window = wait_for(found, 20, "the game's window")
        self.xdotool("windowfocus", "--sync", self.window)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True,
                             text=True).stdout
        values = {}
        for line in out.splitlines():
            name, _, value = line.strip().partition(":")
            if name in ("Width", "Height"):
                values[name] = int(value)
        return values.get("Width"), values.get("Height")

    def pixels(self):
        """The window's pixels: (width, height, rows of 4-byte pixels)."""
        data = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env,
                              capture_output=True, check=True).stdout
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
        if bits_per_pixel != 32:
            raise Failure(f"xwd gave {bits_per_pixel} bits per pixel")
        start = header_size + 12 * ncolors
        rows = [data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
                for y in range(height)]
        return width, height, rows

    def picture(self):
        """The window's pixels once the game has drawn them: not all black, and
        the same in two grabs in a row."""
        last = []

        def steady():
            shot = self.pixels()
            drawn = any(row[k::4].strip(b"\0") for row in shot[2] for k in range(3))
            alike = last == [shot]
            last[:] = [shot]
            return shot if drawn and alike else None

        return wait_for(steady, 20, "a picture in the game's window")

    def picture_other_than(self, shown, description):
        wait_for(lambda: self.pixels() != shown, 20, description)


    def close(self):
        """Ends whatever still runs, the X server last; any number of times."""
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()

    def stopped_by_sigterm(self):
        """Ends the game with SIGTERM, which must give status 255."""
        if self.game.poll() is None:
            self.game.terminate()
        try:
            _, errors = self.game.communicate(timeout=10)
        finally:
            self.close()
        if self.game.returncode != 255:
            raise Failure(f"status {self.game.returncode} after SIGTERM, not 255; the game said: "
                          f"{errors.decode(errors='replace')[-3000:]!r}")


def one_window(session):
    watch = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                             env=session.env, stdout=subprocess.PIPE, text=True)
    created = []  # the line after each CreateNotify: the new window and its size
    seen_create = [False]

    def read():
        for line in watch.stdout:
            if seen_create[0]:
                created.append(line.strip())
            seen_create[0] = line.startswith("CreateNotify")

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    # The watcher listens once it reports a window of another client's; a
    # probe made before it listened goes unseen, and another is made.
    def probe_seen():
        probe = subprocess.Popen(["xev", "-geometry", "1x1+0+0"], env=session.env,
                                 stdout=subprocess.DEVNULL)
        try:
            return wait_for(lambda: created, 2, "the probe window")
        except Failure:
            return None
        finally:
            probe.terminate()
            probe.wait()

    wait_for(probe_seen, 20, "the root window's watcher to see a probe window")
    before = len(created)
    session.start()
    logo = session.picture()
    session.xdotool("key", "space")
    session.picture_other_than(logo, "the welcome screen after the logo")
    session.stopped_by_sigterm()
    watch.terminate()
    reader.join(timeout=5)
    game_windows = created[before:]
    if len(game_windows) != 1:
        raise Failure(f"{len(game_windows)} top-level windows created, not 1: {game_windows}")


def huge_window(session):
    session.start()
    session.xdotool("windowsize", session.window, "32767", "32767")
    # Brought back to twice the display at most, and still drawn.
    wait_for(lambda: session.geometry() == (2048, 1536), 10, "the window to come back")
    logo = session.picture()
    session.xdotool("key", "space")
    session.picture_other_than(logo, "the welcome screen drawn in the window brought back")
    if session.game.poll() is not None:
        raise Failure(f"the game ended with status {session.game.returncode}")
    session.stopped_by_sigterm()


def fullscreen(session):
    session.start()
    width, height, windowed = session.picture()
    if (width, height) != (640, 480):
        raise Failure(f"the window is {width}x{height}, not 640x480")
    session.xdotool("key", "alt+Return")
    wait_for(lambda: session.geometry() == (1024, 768), 5, "the window to fill the display")

    def letterboxed():
        w, h, rows = session.pixels()
        return (w, h) == (1024, 768) and [r[4 * 192:4 * 832] for r in rows[144:624]] == windowed

    wait_for(letterboxed, 5, "the picture letterboxed in the middle of the display")
    # Forty quick toggles end windowed again, and the game takes them at once.
    started = time.monotonic()
    session.xdotool("key", "--delay", "5", *["alt+Return"] * 40, "alt+Return")
    wait_for(lambda: session.geometry() == (640, 480) and session.pixels()[2] == windowed, 10,
             "the window back at 1x with the same picture")
    took = time.monotonic() - started
    if took > 3:
        raise Failure(f"41 toggles held the game up for {took:.1f} s")
    session.stopped_by_sigterm()


CASES = {"one-window": one_window, "huge-window": huge_window, "fullscreen": fullscreen}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tennis", required=True)
    args = parser.parse_args()
    missing = [t for t in ("Xvfb", "xdotool", "xwd", "xev", "xwininfo") if shutil.which(t) is None]
    if missing:
        print(f"{args.case}: SKIPPED: missing tools: {', '.join(missing)} "
              f"(scripts/install-deps e2e installs them)")
        return 77
    session = Session(os.path.abspath(args.tennis))
    try:
        CASES[args.case](session)
    except Failure as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    finally:
        session.close()
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
