"""The real game in an X server of its own (Xvfb): its window found by its
process, keys typed through xdotool, screenshots with xwd, the close button
as a window manager sends it, and a watcher of the windows made on the root.
Python's standard library only, beside the X tools scripts/install-deps e2e
installs."""

import ctypes
import ctypes.util
import os
import select
import signal
import subprocess
import threading
import time

from .core import Failure, log, require_tools, wait_for
from .images import read_xwd, save_difference
from .tennis import NAME1, NAME2, looks_like_menu

# A picture unchanged this long is one the game holds still: twice a frame's
# hold, which read_rules() reads from the replay (a window test may run
# without one).
STILL_S = 1.0

# What a window test needs on the PATH.
TOOLS = ("Xvfb", "setxkbmap", "xdotool", "xwd", "xwininfo", "xev", "stdbuf")

# The strip of keys beside the picture, at 1x (platform/sdl/window_layout.h),
# and the window at 1x with it, as the game opens on the tests' display.
STRIP_W = 384
WINDOW_1X = (640 + STRIP_W, 480)
# Its cells of the 8x16 font, and where its settings are: the row of each
# and the column of its first choice, each choice one cell and a space apart.
STRIP_CELL_W, STRIP_CELL_H = 8, 16
STRIP_PACE_ROW, STRIP_SOUND_ROW, STRIP_SCALE_ROW, STRIP_FULLSCREEN_ROW, STRIP_HIDE_ROW = \
    25, 26, 27, 28, 29
STRIP_CHOICES_COLUMN = 16


def strip_layout(width, height):
    """The picture's place and scale and the strip's scale in a window of
    that size, (x, y, picture scale, strip scale), or None without room."""
    for s in range(min(width // 640, height // 480), 0, -1):
        for k in range(s, 0, -1):
            if 640 * s + STRIP_W * k <= width and 480 * k <= height:
                return ((width - (640 * s + STRIP_W * k)) // 2, (height - 480 * s) // 2, s, k)
    return None


def picture_rect(width, height, strip=True):
    """Where the game's picture is in a window of that size: at the largest
    whole scale that leaves room for the strip at a whole scale up to the
    picture's, the two centred together; without room (or without the
    strip) letterboxed alone, as the game lays them out."""
    layout = strip_layout(width, height) if strip else None
    if layout:
        x, y, s, _ = layout
        return (x, y, 640 * s, 480 * s)
    s = min(width // 640, height // 480)
    if s >= 1:
        w, h = 640 * s, 480 * s
    elif width * 480 <= height * 640:
        w, h = max(0, width), max(0, width) * 480 // 640
    else:
        w, h = max(0, height) * 640 // 480, max(0, height)
    return ((width - w) // 2, (height - h) // 2, w, h)


class XServer:
    """Xvfb on a display number it picks itself, with a screen size that makes
    the game's window exactly 1x (640x480): 2x would need 1280x960. Its
    keyboard has a US and a Russian layout, so every character the tests type
    is on some key in some group and xdotool never re-maps a keycode (which
    the game may see half-done and lose a character to)."""

    LAYOUTS = "us,ru"

    def __init__(self, width=1024, height=768, layouts=True):
        # Without layouts: only the server, for a browser that types its own keys.
        require_tools(*(TOOLS if layouts else ("Xvfb",)), group="e2e" if layouts else "browser")
        self.layouts = layouts
        self.size = f"{width}x{height}x24"
        self.proc = None
        self.display = None
        self.keymap = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        # -noreset: the server would drop the keymap set below each time its
        # last client leaves.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(0.0, left))
            if not ready:
                self.__exit__(None, None, None)
                raise Failure("Xvfb did not report a display number within 30 s")
            piece = os.read(read_end, 16)
            if not piece:
                err = self.proc.stderr.read().decode(errors="replace")
                self.__exit__(None, None, None)
                raise Failure(f"Xvfb did not start: {err.strip()}")
            number += piece
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        if not self.layouts:
            log(f"Xvfb {self.size} on display {self.display}")
            return self
        try:
            result = subprocess.run(["setxkbmap", "-display", self.display,
                                     "-layout", self.LAYOUTS],
                                    capture_output=True, text=True, timeout=60)
            if result.returncode != 0:
                raise Failure(f"setxkbmap -layout {self.LAYOUTS} failed: "
                              f"{result.stderr.strip()}")
            self.keymap = Keymap(self.display)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        log(f"Xvfb {self.size} on display {self.display}, layouts {self.LAYOUTS}")
        return self

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return False


class Keymap:
    """The characters the X server's keyboard types without re-mapping: for
    each, the key, the group (layout) and the shift level."""

    def __init__(self, display):
        x11 = _xlib()
        xkb = ctypes.CDLL(ctypes.util.find_library("xkbcommon") or "libxkbcommon.so.0")
        xkb.xkb_keysym_to_utf32.restype = ctypes.c_uint32
        xkb.xkb_keysym_to_utf32.argtypes = [ctypes.c_uint32]
        dpy = x11.XOpenDisplay(display.encode())
        if not dpy:
            raise Failure(f"cannot open display {display} to read its keymap")
        self.keys = {}
        try:
            for code in range(8, 256):
                for group in range(4):
                    for level in range(2):
                        keysym = x11.XkbKeycodeToKeysym(dpy, code, group, level)
                        char = chr(xkb.xkb_keysym_to_utf32(keysym)) if keysym else "\0"
                        if char != "\0" and char not in self.keys:
                            self.keys[char] = (code, group, level)
        finally:
            x11.XCloseDisplay(dpy)

    def require(self, char):
        if char not in self.keys:
            raise Failure(f"{char!r} is on no key of the test keyboard ({XServer.LAYOUTS}); "
                          f"typing it would re-map a key under the game")


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XkbKeycodeToKeysym.restype = ctypes.c_ulong
    lib.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
    return lib


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display, window):
    """What a window manager sends when the player clicks the close button:
    a WM_PROTOCOLS/WM_DELETE_WINDOW client message. (Debian's xdotool 3.2016
    `windowclose` destroys the window instead, and `windowkill` kills the
    client's connection, neither of which is what a player does.)"""
    lib = _xlib()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure(f"cannot open display {display} to close the window")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not lib.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
            raise Failure("XSendEvent failed")
        lib.XFlush(dpy)
    finally:
        lib.XCloseDisplay(dpy)


class Game:
    """The real quorvalent-tennis (or a program that runs it), started in
    workdir (where tennis.dat lands), its standard output and error kept in
    files beside it. Its window is the one its process maps; every screenshot
    and key looks it up again, so a window the game replaces is followed.
    Its settings are kept in a folder of its own beside workdir, never the
    user's (XDG_CONFIG_HOME and HOME point there unless extra_env says
    otherwise); with strip, the picture is read beside the strip of keys.
    A prefix runs it through another program that execs it (a network
    namespace's `ip netns exec`), so that its process is still the game's."""

    def __init__(self, binary, workdir, xserver=None, audio_file=None, extra_env=None,
                 args=(), strip=True, prefix=()):
        self.workdir = workdir
        self.display = xserver.display if xserver else None
        self.keymap = xserver.keymap if xserver else None
        self.stdout_path = os.path.join(workdir, "..", "stdout.bin")
        self.stderr_path = os.path.join(workdir, "..", "stderr.txt")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if self.display:
            env["DISPLAY"] = self.display
        # The speaker into a file to be followed, or else nowhere.
        if audio_file:
            env["SDL_AUDIODRIVER"] = "disk"
            env["SDL_DISKAUDIOFILE"] = audio_file
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
        self.config_dir = os.path.abspath(os.path.join(workdir, "..", "config"))
        os.makedirs(self.config_dir, exist_ok=True)
        env["XDG_CONFIG_HOME"] = self.config_dir
        env["HOME"] = self.config_dir
        env.update(extra_env or {})
        self.env = env
        self.strip = strip
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen([*prefix, binary, *args], cwd=workdir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err)
        self.window = None
        log(f"started {os.path.basename(binary)} (pid {self.proc.pid})")

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=60)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def alive(self):
        return self.proc.poll() is None

    def _require_alive(self):
        if not self.alive():
            raise Failure(f"the game ended early with status {self.proc.returncode}; "
                          f"stderr: {self.stderr().strip()[-600:]!r}")

    def _mapped_window(self):
        """The newest window of the game's process that is mapped, or None."""
        self._require_alive()
        ids = self.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid),
                            check=False).split()
        return max(int(i) for i in ids) if ids else None

    def _current_window(self, timeout_s=30):
        window = wait_for(self._mapped_window, timeout_s, "a mapped window of the game")
        if window != self.window:
            if self.window is not None:
                log(f"the game replaced its window 0x{self.window:x} by 0x{window:x}")
            self.window = window
        return window

    def wait_window(self, timeout_s=30):
        window = self._current_window(timeout_s)
        log(f"window 0x{window:x} mapped after {time.monotonic() - self.started:.2f} s")
        return window

    def _focused(self):
        """Focuses the game's current window (no window manager runs to do it)."""
        while True:
            window = self._current_window()
            focus = self.xdotool("getwindowfocus", "-f", check=False).strip()
            if focus == str(window):
                return
            # A window destroyed meanwhile makes this fail: look it up again.
            self.xdotool("windowfocus", "--sync", str(window), check=False)

    def click(self, x, y):
        """A left click at (x, y) of the window."""
        self._focused()
        self.xdotool("mousemove", "--window", str(self._current_window()), str(x), str(y),
                     "click", "1")

    def click_strip(self, column, row):
        """A click on a cell of the strip, wherever and at whatever scale the
        window shows it."""
        width, height = self.geometry()
        layout = strip_layout(width, height)
        if layout is None:
            raise Failure(f"a window of {width}x{height} has no room for the strip")
        x, y, s, k = layout
        self.click(x + 640 * s + (column * STRIP_CELL_W + STRIP_CELL_W // 2) * k,
                   y + (row * STRIP_CELL_H + STRIP_CELL_H // 2) * k)

    def type_char(self, char):
        """One character, through whichever layout has it."""
        if len(char) != 1:
            raise ValueError("one character at a time")
        if self.keymap:
            self.keymap.require(char)
        self._focused()
        self.xdotool("type", "--", char)

    def key(self, *names, delay_ms=40):
        self._focused()
        self.xdotool("key", "--delay", str(delay_ms), *names)

    def type_text(self, text):
        """Types text one character at a time, each once the window shows a
        change (the echo of the one before)."""
        for char in text:
            before = self.screenshot()
            self.type_char(char)
            self.wait_changed(before, f"the echo of {char!r}")

    def screenshot(self):
        """The game's picture: the window's pixels without the strip."""
        shot = self.window_shot()
        x, y, w, h = picture_rect(shot.width, shot.height, self.strip)
        if (x, y, w, h) == (0, 0, shot.width, shot.height):
            return shot
        return shot.crop(x, y, w, h)

    def window_shot(self):
        """Everything the window shows, the strip too."""
        while True:
            window = self._current_window()
            result = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env,
                                    capture_output=True, timeout=60)
            if result.returncode == 0:
                return read_xwd(result.stdout)
            if self._mapped_window() == window:
                raise Failure(f"xwd failed: {result.stderr.decode(errors='replace').strip()}")
            # The window went away while it was read: take the new one.

    def geometry(self):
        """The size of the game's window, (width, height)."""
        out = subprocess.run(["xwininfo", "-id", str(self._current_window())], env=self.env,
                             capture_output=True, text=True, timeout=60).stdout
        values = {}
        for line in out.splitlines():
            name, _, value = line.strip().partition(":")
            if name in ("Width", "Height"):
                values[name] = int(value)
        return values.get("Width"), values.get("Height")

    def wait_picture(self, timeout_s=20):
        """The window's picture once the game has drawn it: not all black, and
        the same in two grabs in a row."""
        last = []

        def steady():
            shot = self.screenshot()
            alike = last == [shot.rgb]
            last[:] = [shot.rgb]
            return shot if alike and any(shot.rgb) else None

        return wait_for(steady, timeout_s, "a picture in the game's window")

    def wait_changed(self, before, what, timeout_s=20):
        """Waits until the window shows other than the picture before."""
        wait_for(lambda: self.screenshot().rgb != before.rgb, timeout_s, what)
        log(f"window shows {what}")

    def wait_screen(self, expected, what, timeout_s, work):
        """Polls the window until it shows exactly the expected picture; on a
        timeout the pictures and their difference are left in work."""
        last = [None]

        def matches():
            last[0] = self.screenshot()
            shot = last[0]
            return (shot.width, shot.height, shot.rgb) == \
                (expected.width, expected.height, expected.rgb)

        try:
            wait_for(matches, timeout_s, what, interval_s=0.01)
        except Failure:
            raise Failure(f"{what}: after {timeout_s:g} s, "
                          + save_difference(work, what, last[0], expected)) from None
        log(f"window shows {what}, pixel for pixel")

    def wait_still(self, timeout_s=20):
        """Waits until the window has shown the same picture for longer than
        STILL_S; returns it."""
        still_for_s = STILL_S
        shot, since = self.screenshot(), time.monotonic()

        def held():
            nonlocal shot, since
            now = self.screenshot()
            if now.rgb != shot.rgb:
                shot, since = now, time.monotonic()
            return time.monotonic() - since > still_for_s

        wait_for(held, timeout_s, f"the window to stay the same for {still_for_s:g} s")
        return shot

    def wait_menu(self, timeout_s=20):
        wait_for(lambda: looks_like_menu(self.screenshot()), timeout_s, "the menu")
        log("window shows the menu")

    def close_window(self):
        send_delete_window(self.display, self._current_window())

    def wait_exit(self, timeout_s=10):
        try:
            status = self.proc.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {timeout_s:g} s")
        self._out.close()
        self._err.close()
        log(f"the game ended with status {status}")
        return status

    def stdout(self):
        if not self._out.closed:
            self._out.flush()
        with open(self.stdout_path, "rb") as f:
            return f.read()

    def stderr(self):
        if not self._err.closed:
            self._err.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def terminate(self, timeout_s=10):
        """Ends the game with SIGTERM; its exit status."""
        if self.alive():
            self.proc.terminate()
        return self.wait_exit(timeout_s)

    def stop(self):
        """Ends a game left running by a failed test."""
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self._out.close()
        self._err.close()


def enter_names(game, screens=None, names=(NAME1, NAME2), work=None):
    """From the logo past both names, each typed one character at a time
    once the window shows the echo of the one before. With screens (the
    replay's frames: "logo", "welcome", "prompt1", "prompt2", and "echo1",
    "echo2" lists, one per character) each screen and echo is compared pixel
    for pixel, the differences left in work; without, each is waited for as a
    change of the picture. Ends with the last Enter: the menu is next."""
    game.wait_window()
    screens = screens or {}

    def step(key, screen, what):
        before = game.screenshot() if key and screen not in screens else None
        if key:
            game.key(key)
        if screen in screens:
            game.wait_screen(screens[screen], what, 30 if not key else 20, work)
        elif key:
            game.wait_changed(before, what)
        else:
            wait_for(lambda: any(game.screenshot().rgb), 30, what)

    step(None, "logo", "logo")
    step("space", "welcome", "welcome screen")
    step("Return", "prompt1", "first name prompt")
    for number, name in enumerate(names, 1):
        if number == 2:
            step("Return", "prompt2", "second name prompt")
        echoes = screens.get(f"echo{number}")
        if not echoes:
            game.type_text(name)
            continue
        for i, char in enumerate(name):
            game.type_char(char)
            game.wait_screen(echoes[i], f"echo of {name[:i + 1]}", 20, work)
    game.key("Return")


class RootWatch:
    """xev on the root window: each top-level window created (the moment and
    the line that names it and its size) and each mapped (the moment).
    Listening once it is made: it has seen a probe window of its own."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.created = []  # (monotonic time, "window 0x..., ... width ..., height ...")
        self.mapped = []
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                     env=self.env, stdout=subprocess.PIPE, text=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        try:
            wait_for(self._probe_seen, 20, "the root window's watcher to see a probe window")
        except BaseException:
            self.stop()
            raise
        self.created.clear()
        self.mapped.clear()

    def _read(self):
        created_at = None
        for line in self.proc.stdout:
            if created_at is not None:
                self.created.append((created_at, line.strip()))
                created_at = None
            if line.startswith("CreateNotify"):
                created_at = time.monotonic()
            elif line.startswith("MapNotify"):
                self.mapped.append(time.monotonic())

    def _probe_seen(self):
        # A probe made before the watcher listened goes unseen: another is made.
        probe = subprocess.Popen(["xev", "-geometry", "1x1+0+0"], env=self.env,
                                 stdout=subprocess.DEVNULL)
        try:
            return wait_for(lambda: self.created, 2, "the probe window")
        except Failure:
            return None
        finally:
            probe.terminate()
            probe.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()
        self._thread.join(timeout=5)
