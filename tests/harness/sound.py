"""The game's speaker as SDL's disk audio driver writes it: the file followed
as it grows, split into tones, each measured on the wall clock."""

import array
import bisect
import os
import sys
import threading
import time

from .core import Failure

# What SDL's disk driver writes: the format the SDL backend opens.
AUDIO_FORMAT, AUDIO_RATE_HZ, AUDIO_CHANNELS = "f32", 48000, 1


class Tone:
    def __init__(self, start_s, duration_s, freq_hz, duration_range_s=None, kept_off_s=0.0):
        self.start_s, self.duration_s, self.freq_hz = start_s, duration_s, freq_hz
        # (shortest, longest) it can have been, when measured on the wall clock
        self.duration_range_s = duration_range_s or (duration_s, duration_s)
        # how long the game's threads were ready to run but kept off a core
        # while it sounded (a loaded machine makes its waits that much late)
        self.kept_off_s = kept_off_s

    def __repr__(self):
        shortest, longest = self.duration_range_s
        kept_off = f", {self.kept_off_s * 1000:.0f} ms off a core" if self.kept_off_s else ""
        return (f"{self.freq_hz:.0f} Hz for {self.duration_s * 1000:.0f} ms "
                f"({shortest * 1000:.0f}..{longest * 1000:.0f}{kept_off}) at {self.start_s:.3f} s")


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


def kept_off_core_s(pid):
    """How long the threads of process pid have so far been ready to run but
    waited for a core (the kernel's schedstat); 0 when it cannot be read."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0.0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[1])
        except (OSError, IndexError, ValueError):
            pass  # a thread that has just ended
    return total / 1e9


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

    def __init__(self, path, sample_format=AUDIO_FORMAT, rate_hz=AUDIO_RATE_HZ,
                 channels=AUDIO_CHANNELS):
        self.path, self.channels = path, channels
        self.code, self.scale = {"f32": ("f", 1.0), "s16": ("h", 32768.0)}[sample_format]
        self.frame_bytes = array.array(self.code).itemsize * channels
        self.finder = ToneFinder(rate_hz)
        self.offset = 0
        # (wall-clock seconds, bytes of sound so far, file number), every 2 ms
        self._growth = []
        self._pid = None
        self._kept_off = []  # kept_off_core_s(pid) at each of those moments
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
        # First: a reader of both never finds a moment without its figure.
        self._kept_off.append(kept_off_core_s(self._pid) if self._pid else 0.0)
        self._growth.append((time.monotonic(), self._before + self._file_bytes - len(self._partial),
                             self._files))

    def watch_process(self, pid):
        """From now on, notes how long the game's threads wait for a core."""
        self._pid = pid

    def kept_off_between(self, start_s, end_s):
        """How long the game was kept off a core between the wall-clock
        moments start_s and end_s, at most (from the look before one to the
        look after the other)."""
        moments = [t for t, _, _ in self._growth]
        first = max(0, bisect.bisect_right(moments, start_s) - 1)
        last = min(len(moments) - 1, bisect.bisect_left(moments, end_s))
        return max(0.0, self._kept_off[last] - self._kept_off[first])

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
        # Rounded: a file's first sample, in seconds, can come out a hair
        # below it, and would then be found in the file before.
        offset = round(sound_s * self.finder.rate_hz) * self.frame_bytes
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
                    (max(0.0, end_after - start_by), end_by - start_after),
                    self.kept_off_between(start_after, end_by))
