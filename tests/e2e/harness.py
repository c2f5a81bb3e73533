"""Plays the real game the way a person does: in an X server of its own
(Xvfb), with keys typed through xdotool and the speaker written to a file by
SDL's disk audio driver. Python's standard library only, so the tests need
nothing beyond the Debian packages scripts/install-deps lists.
"""

import array
import bisect
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

WINDOW_TITLE = "Quorvalent Tennis"
SCREEN_W, SCREEN_H = 640, 480

# The default EGA/VGA palette the game draws with.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


class Failure(Exception):
    """A check failed; the message says what was expected and what was seen."""


class Skip(Exception):
    """Something the test needs is missing; the message says what and how to get it."""


# What a skipped test exits with (CTest's SKIP_RETURN_CODE).
SKIP_STATUS = 77


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(condition, timeout_s, what, interval_s=0.05):
    """Polls condition() until it returns something truthy; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout_s:g} s waiting for {what}")
        time.sleep(interval_s)


# --- the replay tool ------------------------------------------------------


def run_replay(replay, script_path, out, seed, name):
    """Runs quorvalent-replay with --frames; returns [(T, path)] of its frames."""
    result = subprocess.run([replay, script_path, "--out", out, "--seed", str(seed), "--frames"],
                            capture_output=True, text=True, timeout=60)
    if result.returncode not in (0, 255):
        raise Failure(f"quorvalent-replay {name} ended with {result.returncode}: "
                      f"{result.stderr.strip()}")
    frames = []
    frames_dir = os.path.join(out, "frames")
    for entry in sorted(os.listdir(frames_dir)) if os.path.isdir(frames_dir) else []:
        stem = entry[:-4]
        if entry.endswith(".png") and "-" in stem:
            frames.append((int(stem.split("-")[1]), os.path.join(frames_dir, entry)))
    return frames


def frame_between(frames, start_ms, end_ms, what):
    """The last replay frame taken at start_ms <= T < end_ms."""
    chosen = [path for t, path in frames if start_ms <= t < end_ms]
    if not chosen:
        raise Failure(f"the replay tool wrote no frame of {what} "
                      f"(none between {start_ms} and {end_ms} ms)")
    return read_png(chosen[-1])


# --- images -----------------------------------------------------------------


class Image:
    """RGB pixels, 3 bytes each, row by row."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("pixel data does not match the size")
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def palette_index(self, x, y):
        rgb = self.pixel(x, y)
        return PALETTE.index(rgb) if rgb in PALETTE else None

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            rows.append(self.rgb[start:start + width * 3])
        return Image(width, height, b"".join(rows))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Decodes the PNGs the replay tool writes (8-bit grey, RGB, RGBA or palette)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path}: not a PNG")
    pos, idat, palette = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if interlace != 0:
        raise Failure(f"{path}: interlaced PNGs are not read here")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(b"".join(idat))
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    out = bytearray()
    for line in rows:
        if colour == 2 and depth == 8:
            out += line
        elif colour == 6 and depth == 8:
            for i in range(0, len(line), 4):
                out += line[i:i + 3]
        elif colour == 0 and depth == 8:
            for v in line:
                out += bytes((v, v, v))
        elif colour == 3:
            per_byte = 8 // depth
            mask = (1 << depth) - 1
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                out += bytes(palette[(byte >> shift) & mask])
        else:
            raise Failure(f"{path}: PNG colour type {colour} at depth {depth} is not read here")
    return Image(width, height, out)


def write_png(path, image):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    stride = image.width * 3
    raw = b"".join(b"\x00" + image.rgb[y * stride:(y + 1) * stride] for y in range(image.height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_xwd(data):
    """Decodes `xwd` output of a TrueColor/DirectColor window at 24 or 32 bits per pixel."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise Failure(f"screenshot format {pixmap_format}/{bits_per_pixel} bpp is not read here")
    if (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
        raise Failure("screenshot colour masks are not 8-bit RGB")
    pixels = data[header_size + ncolors * 12:]
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B G R (X)
            b, g, r = line[0::step], line[1::step], line[2::step]
        else:
            r, g, b = line[step - 3::step], line[step - 2::step], line[step - 1::step]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = r, g, b
        rows.append(bytes(row))
    return Image(width, height, b"".join(rows))


def diff_pixels(actual, expected):
    """Pixels that differ, as (x, y, actual colour index, expected colour index)."""
    if (actual.width, actual.height) != (expected.width, expected.height):
        raise Failure(f"screenshot is {actual.width}x{actual.height}, "
                      f"expected {expected.width}x{expected.height}")
    if actual.rgb == expected.rgb:
        return []
    out = []
    a, e = actual.rgb, expected.rgb
    for i in range(0, len(a), 3):
        if a[i:i + 3] != e[i:i + 3]:
            p = i // 3
            out.append((p % actual.width, p // actual.width,
                        PALETTE.index(tuple(a[i:i + 3])) if tuple(a[i:i + 3]) in PALETTE else None,
                        PALETTE.index(tuple(e[i:i + 3])) if tuple(e[i:i + 3]) in PALETTE else None))
    return out


def diff_image(actual, expected):
    """The expected picture dimmed, with differing pixels in bright red."""
    out = bytearray(len(expected.rgb))
    for i in range(0, len(out), 3):
        if actual.rgb[i:i + 3] != expected.rgb[i:i + 3]:
            out[i:i + 3] = b"\xff\x00\x00"
        else:
            out[i:i + 3] = bytes(v // 3 for v in expected.rgb[i:i + 3])
    return Image(expected.width, expected.height, out)


def non_palette_pixels(image):
    colours = {image.rgb[i:i + 3] for i in range(0, len(image.rgb), 3)}
    return [c for c in colours if tuple(c) not in PALETTE]


# --- sound ------------------------------------------------------------------


class Tone:
    def __init__(self, start_s, duration_s, freq_hz, duration_range_s=None):
        self.start_s, self.duration_s, self.freq_hz = start_s, duration_s, freq_hz
        # (shortest, longest) it can have been, when measured on the wall clock
        self.duration_range_s = duration_range_s or (duration_s, duration_s)

    def __repr__(self):
        shortest, longest = self.duration_range_s
        return (f"{self.freq_hz:.0f} Hz for {self.duration_s * 1000:.0f} ms "
                f"({shortest * 1000:.0f}..{longest * 1000:.0f}) at {self.start_s:.3f} s")


class ToneFinder:
    """Splits sound into tones separated by silence and measures each one: its
    length (blocks of 1 ms that hold sound) and its frequency (periods between
    the first and the last rising zero crossing, found with hysteresis). Fed
    piece by piece, so a test can wait for a tone while the game still plays."""

    LOUD = 0.01  # of full scale; SDL writes exact silence between tones
    MAX_GAP_MS = 4

    def __init__(self, rate_hz):
        self.rate_hz = rate_hz
        self.block = rate_hz // 1000
        self.tones = []
        self._pending = []
        self._blocks = 0
        self._run_start = None
        self._run_end = 0
        self._rising = 0
        self._first_rise = self._last_rise = 0
        self._low = False
        self._gap = 0

    def feed(self, samples):
        data = self._pending + list(samples)
        usable = len(data) - len(data) % self.block
        self._pending = data[usable:]
        for start in range(0, usable, self.block):
            chunk = data[start:start + self.block]
            loud = max(chunk) > self.LOUD or -min(chunk) > self.LOUD
            if loud:
                if self._run_start is None:
                    self._run_start, self._rising, self._low = self._blocks, 0, False
                self._gap = 0
                self._run_end = self._blocks + 1
            if self._run_start is not None:
                for i, v in enumerate(chunk):
                    if v < -self.LOUD / 2:
                        self._low = True
                    elif v > self.LOUD / 2 and self._low:
                        self._last_rise = self._blocks * self.block + i
                        if self._rising == 0:
                            self._first_rise = self._last_rise
                        self._rising += 1
                        self._low = False
                if not loud:
                    self._gap += 1
                    if self._gap > self.MAX_GAP_MS:
                        self._close_run()
            self._blocks += 1

    def finish(self):
        if self._run_start is not None:
            self._close_run()
        return self.tones

    def _close_run(self):
        duration_s = (self._run_end - self._run_start) * self.block / self.rate_hz
        span = self._last_rise - self._first_rise
        freq_hz = (self._rising - 1) * self.rate_hz / span if self._rising > 1 and span else 0.0
        start_s = self._run_start * self.block / self.rate_hz
        self.tones.append(Tone(start_s, duration_s, freq_hz))
        self._run_start = None
        self._gap = 0


class AudioFile:
    """SDL's raw disk-audio output, read as it grows. A thread reads what was
    written every 2 ms: each buffer of sound is written right after the
    game's speaker filled it, so the moment it appears is when the speaker
    was in the state the buffer holds. A tone's length on the wall clock is
    taken from those moments, not from the count of its samples: the disk
    driver writes at a pace of its own, which a loaded machine slows.

    The game closes its sound device while it is quiet and opens it again
    for the next tone, and each opening starts the file anew; the thread
    then goes on with the new file, as if it followed the last one."""

    def __init__(self, path, sample_format, rate_hz, channels):
        self.path, self.channels = path, channels
        self.code, self.scale = {"f32": ("f", 1.0), "s16": ("h", 32768.0)}[sample_format]
        self.frame_bytes = array.array(self.code).itemsize * channels
        self.finder = ToneFinder(rate_hz)
        self.offset = 0
        # (wall-clock seconds, bytes of sound so far, file number), every 2 ms
        self._growth = []
        self._lock = threading.Lock()
        self._unread = []  # whole frames the thread read, not yet fed
        self._file = None
        self._file_bytes = 0  # read from the current file
        self._partial = b""
        self._before = 0  # bytes of sound in the files before it
        self._files = 0
        self._stop = threading.Event()
        self._watcher = threading.Thread(target=self._watch, daemon=True)
        self._watcher.start()

    def _watch(self):
        while not self._stop.is_set():
            self._look()
            time.sleep(0.002)
        self._look()

    def _look(self):
        try:
            st = os.stat(self.path)
        except FileNotFoundError:
            st = None
        if self._file is not None:
            mine = os.fstat(self._file.fileno())
            replaced = st is None or (st.st_ino, st.st_dev) != (mine.st_ino, mine.st_dev)
            if replaced or st.st_size < self._file_bytes:
                if replaced:
                    self._take(self._file.read())  # what the old file still held
                self._file.close()
                self._file = None
                self._before += self._file_bytes - len(self._partial)
                self._file_bytes, self._partial = 0, b""
                self._files += 1
                # Silence up to the finder's next block, so that no block
                # holds sound of two files (the device was closed between).
                block_bytes = self.finder.block * self.frame_bytes
                gap = -self._before % block_bytes
                if gap:
                    self._before += gap
                    with self._lock:
                        self._unread.append(bytes(gap))
        if self._file is None and st is not None:
            self._file = open(self.path, "rb")
        if self._file is not None:
            self._take(self._file.read())
        self._growth.append((time.monotonic(), self._before + self._file_bytes - len(self._partial),
                             self._files))

    def _take(self, data):
        self._file_bytes += len(data)
        data = self._partial + data
        usable = len(data) - len(data) % self.frame_bytes
        self._partial = data[usable:]
        if usable:
            with self._lock:
                self._unread.append(data[:usable])

    def stop_watching(self):
        self._stop.set()
        self._watcher.join()
        if self._file is not None:
            self._file.close()
            self._file = None

    def update(self):
        """Feeds what was written since the last call; returns the tones found so far."""
        with self._lock:
            data, self._unread = b"".join(self._unread), []
        self.offset += len(data)
        samples = array.array(self.code)
        samples.frombytes(data)
        if sys.byteorder != "little":
            samples.byteswap()
        if self.channels > 1:
            samples = samples[0::self.channels]
        self.finder.feed([v / self.scale for v in samples] if self.scale != 1.0 else samples)
        return self.finder.tones

    def seconds(self):
        return self.offset / self.frame_bytes / self.finder.rate_hz

    def written_between(self, sound_s):
        """The wall-clock moments between which the speaker started the sound
        at sound_s (seconds into the file): after the buffer before it was
        made (just before it was written: after the last look that did not
        see it yet) and before its own buffer was seen written."""
        growth = self._growth
        sizes = [size for _, size, _ in growth]
        # A buffer's size from the steps within one file; a file's last step
        # may be what its closing flushed, less than a buffer.
        last = {}
        for i in range(1, len(growth)):
            if growth[i][1] > growth[i - 1][1] and growth[i][2] == growth[i - 1][2]:
                last[growth[i][2]] = i
        ended = {i for files, i in last.items() if files != growth[-1][2]}
        steps = [growth[i][1] - growth[i - 1][1] for i in range(1, len(growth))
                 if growth[i][1] > growth[i - 1][1] and growth[i][2] == growth[i - 1][2]
                 and i not in ended]
        buffer_bytes = min(steps) if steps else self.frame_bytes
        offset = int(sound_s * self.finder.rate_hz) * self.frame_bytes
        seen = bisect.bisect_right(sizes, offset)
        if seen >= len(growth):
            raise Failure(f"the sound at {sound_s:.3f} s was not seen written")
        before = bisect.bisect_right(sizes, offset - buffer_bytes)
        # Nor before its file was opened: after the last look at the file before.
        files = growth[seen][2]
        opened = next(i for i, entry in enumerate(growth) if entry[2] == files)
        return growth[max(0, before - 1, opened - 1)][0], growth[seen][0]

    def on_wall_clock(self, tone):
        """The tone with its start and length in wall-clock seconds, and the
        shortest and the longest it can have been (a speaker's buffer is
        made between two writes, later when its thread is kept waiting)."""
        start_after, start_by = self.written_between(tone.start_s)
        end_after, end_by = self.written_between(tone.start_s + tone.duration_s)
        return Tone(start_by - self._growth[0][0], end_by - start_by, tone.freq_hz,
                    (max(0.0, end_after - start_by), end_by - start_after))


# --- X server, window, keys ---------------------------------------------------


class XServer:
    """Xvfb on a display number it picks itself, with a screen size that makes
    the game's window exactly 1x (640x480): 2x would need 1280x960. Its
    keyboard has a US and a Russian layout, so every character the tests type
    is on some key in some group and xdotool never re-maps a keycode (which
    the game may see half-done and lose a character to)."""

    LAYOUTS = "us,ru"

    def __init__(self, width=1024, height=768):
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
    and key looks it up again, so a window the game replaces is followed."""

    def __init__(self, binary, workdir, xserver=None, audio_file=None, extra_env=None,
                 args=()):
        self.workdir = workdir
        self.display = xserver.display if xserver else None
        self.keymap = xserver.keymap if xserver else None
        self.stdout_path = os.path.join(workdir, "..", "stdout.bin")
        self.stderr_path = os.path.join(workdir, "..", "stderr.txt")
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if self.display:
            env["DISPLAY"] = self.display
        if audio_file:
            env["SDL_AUDIODRIVER"] = "disk"
            env["SDL_DISKAUDIOFILE"] = audio_file
        env.update(extra_env or {})
        self.env = env
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([binary, *args], cwd=workdir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err)
        self.window = None
        self.started = time.monotonic()
        log(f"started {os.path.basename(binary)} (pid {self.proc.pid})")

    def _xdotool(self, *args, check=True):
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
        ids = self._xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid),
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
            focus = self._xdotool("getwindowfocus", "-f", check=False).strip()
            if focus == str(window):
                return
            # A window destroyed meanwhile makes this fail: look it up again.
            self._xdotool("windowfocus", "--sync", str(window), check=False)

    def type_char(self, char):
        """One character, through whichever layout has it."""
        if len(char) != 1:
            raise ValueError("one character at a time")
        if self.keymap:
            self.keymap.require(char)
        self._focused()
        self._xdotool("type", "--", char)

    def key(self, *names):
        self._focused()
        self._xdotool("key", "--delay", "40", *names)

    def screenshot(self):
        while True:
            window = self._current_window()
            result = subprocess.run(["xwd", "-silent", "-id", str(window)], env=self.env,
                                    capture_output=True, timeout=60)
            if result.returncode == 0:
                return read_xwd(result.stdout)
            if self._mapped_window() == window:
                raise Failure(f"xwd failed: {result.stderr.decode(errors='replace').strip()}")
            # The window went away while it was read: take the new one.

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

    def stop(self):
        """Ends a game left running by a failed test."""
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self._out.close()
        self._err.close()


def require_tools(*names, group="e2e"):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Skip(f"missing tools: {', '.join(missing)} "
                   f"(scripts/install-deps {group} installs them)")
