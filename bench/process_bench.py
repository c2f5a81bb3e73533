#!/usr/bin/env python3
"""What the real game costs as a process, beside a floor program measured in
the same run under the same X server: the time from start to a mapped
window, CPU and wake-ups of the whole process while it waits in the menu and
during a wall game, and its peak RSS, each with its ratio to the floor.

    PYTHONPATH=tests bench/process_bench.py --tennis BIN --floor FLOOR [--scale 1|2] [--seconds 10]
        [--audio disk|pulse]

FLOOR is bench/floor.cpp built (build/release/bench/floor_program): a 640x480
SDL2 window (1280x960 at --scale 2) on the game's path (the window surface,
X11 shared memory) that redraws one small rectangle at each wake-up. It runs twice: waiting only for
events (beside the menu, which does the same) and with a 500 ms time limit
(beside the wall game, a frame each 500 ms). The game runs under its own
Xvfb (1024x768 for a 1x window, 1920x1080 for 2x) with SDL's disk audio
driver standing in for a sound card (or, with --audio pulse, SDL's PulseAudio
driver on a PulseAudio server of its own with a null sink, as on a desktop:
scripts/install-deps sound); the wall game is served once and then
plays on its own, with the tones it sounds (printed), and no key pressed.
Wake-ups are the context switches of every thread (voluntary and
involuntary), threads that come and go (SDL's audio thread for each tone)
included, also printed by thread. Needs what scripts/install-deps e2e
installs.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

import harness
from harness import wait_for
from harness.images import GREEN, Image
from harness.sound import AudioFile
from harness.x11 import Game, RootWatch, XServer, enter_names

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def thread_counts(pid):
    """{tid: (context switches, run time in ns, name)} of the threads alive now."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
            counts[tid] = (switches, ns, name)
        except (OSError, ValueError, IndexError):
            pass
    return counts


class Sampler:
    """Follows the threads of some processes every 10 ms, so that a thread's
    switches count up to its last look before it ends (a tone's audio thread
    lives 100 ms or more); a thread begun during the run counts from 0."""

    def __init__(self, pids):
        self.pids = pids
        self.initial = {}
        self.last = {pid: {} for pid in pids}
        self._stop = threading.Event()
        self._thread = None

    def _look(self):
        for pid in self.pids:
            self.last[pid].update(thread_counts(pid))

    def __enter__(self):
        self._look()
        self.initial = {pid: dict(self.last[pid]) for pid in self.pids}
        self.start_ticks = {pid: cpu_ticks(pid) for pid in self.pids}
        self.t0 = time.monotonic()

        def run():
            while not self._stop.wait(0.01):
                self._look()
        self._thread = threading.Thread(target=run, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._look()
        self.wall = time.monotonic() - self.t0
        self.end_ticks = {pid: cpu_ticks(pid) for pid in self.pids}

    def result(self, pid):
        """(CPU % of a core by ticks, by the threads' run time, wake-ups per second)."""
        switches = ns = 0
        for tid, (count, run_ns, _) in self.last[pid].items():
            base = self.initial[pid].get(tid, (0, 0, ""))
            switches += count - base[0]
            ns += run_ns - base[1]
        ticks = self.end_ticks[pid] - self.start_ticks[pid]
        return (100.0 * ticks / CLK_TCK / self.wall, 100.0 * ns / 1e9 / self.wall,
                switches / self.wall)

    def by_thread(self, pid):
        """{thread name: (wake-ups per second, threads of that name seen)};
        the process's first thread is "main"."""
        names = {}
        for tid, (count, _, name) in self.last[pid].items():
            base = self.initial[pid].get(tid, (0, 0, ""))
            if tid == str(pid):
                name = "main"
            rate, seen = names.get(name, (0.0, 0))
            names[name] = (rate + (count - base[0]) / self.wall, seen + 1)
        return names


def measure(pids, seconds, during=None):
    """The processes over the next `seconds` (the measurement's length, not a
    wait), each as Sampler.result and .by_thread; during() runs each second."""
    with Sampler(pids) as sampler:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if during:
                during()
            time.sleep(min(1.0, max(0.0, end - time.monotonic())))
    return {pid: sampler.result(pid) + (sampler.by_thread(pid),) for pid in pids}


class GameAt1x(Game):
    """The game, its picture read at 640x480 whatever its scale: the checks
    of the menu and the court look at the picture's own pixels."""

    def screenshot(self):
        shot = super().screenshot()
        s = shot.width // 640
        if s <= 1:
            return shot
        rows = []
        for y in range(0, 480 * s, s):
            row = shot.rgb[y * shot.width * 3:(y + 1) * shot.width * 3]
            rows.append(b"".join(row[x * 3:x * 3 + 3] for x in range(0, 640 * s, s)))
        return Image(640, 480, b"".join(rows))


def start_floor(args, x, watch, wait_ms, left, top):
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
    env["DISPLAY"] = x.display
    seen = len(watch.mapped)
    started = time.monotonic()
    proc = subprocess.Popen([os.path.abspath(args.floor), str(wait_ms), str(left), str(top),
                             str(args.scale)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: len(watch.mapped) > seen, 20, f"the floor's ({wait_ms} ms) window")
    return proc, (watch.mapped[seen] - started) * 1000


def ratio(a, b):
    return f"{a / b:.1f}" if b > 0 else ("1.0" if a == 0 else "-")


class PulseServer:
    """A PulseAudio server of the run's own, playing into a null sink."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")

    def __enter__(self):
        os.makedirs(self.folder, exist_ok=True)
        env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder)
        self.log = open(os.path.join(self.folder, "server.log"), "wb")
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", "module-null-sink",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=dict(env, **self.env()),
                                        capture_output=True).returncode == 0,
                 20, "the PulseAudio server")
        return self

    def env(self):
        return {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": f"unix:{self.socket}"}

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        self.log.close()


def bench(args):
    if args.audio == "pulse":
        # Outside the scratch directory, which the run empties first.
        with tempfile.TemporaryDirectory(prefix="process-bench-pulse-") as folder:
            with PulseServer(folder) as pulse:
                return bench_with(args, pulse.env())
    return bench_with(args, None)


def bench_with(args, audio_env):
    width, height = (1024, 768) if args.scale == 1 else (1920, 1080)
    case = harness.Case(args.work)
    rundir = case.path("run")
    os.makedirs(rundir)
    floors = []
    with XServer(width, height) as x:
        watch = RootWatch(x.display)
        try:
            # Beside the display's right edge, off the game's centred window,
            # which the tests' screenshots read.
            idle_floor, _ = start_floor(args, x, watch, -1, width - 8, 0)
            floors.append(idle_floor)
            frame_floor, floor_start_ms = start_floor(args, x, watch, 500, width - 8, height - 8)
            floors.append(frame_floor)
            seen = len(watch.mapped)
            game = GameAt1x(os.path.abspath(args.tennis), rundir, xserver=x,
                            audio_file=None if audio_env else case.path("audio.raw"),
                            extra_env=audio_env)
            try:
                game.wait_window()
                wait_for(lambda: len(watch.mapped) > seen, 20, "the window's MapNotify")
                # The window that stays: the last one mapped by now.
                start_ms = (watch.mapped[-1] - game.started) * 1000
                enter_names(game)
                game.wait_menu()
                wait_for(lambda: not sound_device_open(game.proc.pid), 20,
                         "the sound device to close in the quiet menu")
                pid = game.proc.pid
                menu = measure([pid, idle_floor.pid], args.seconds)
                game.key("1")
                wait_for(lambda: game.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")
                game.key("Return")  # serve
                # No key during it: the game's own wake-ups, the frames' and
                # the tones' (a key costs the game two, its press and release).
                audio_path = case.path("audio.raw")
                # Tones before it (the menu's) are in the file already.
                before_s = (os.path.getsize(audio_path) / 4 / 48000
                            if os.path.exists(audio_path) else 0.0)
                sound = AudioFile(audio_path)
                try:
                    wall = measure([pid, frame_floor.pid], args.seconds)
                    sound.update()
                finally:
                    sound.stop_watching()
                tones = [t for t in sound.finder.finish() if t.start_s >= before_s]
                wall_threads = wall[pid][3]
                game.key("Escape")
                game.wait_menu()
                hwm = status_kb(pid, "VmHWM")
                floor_hwm = status_kb(frame_floor.pid, "VmHWM")
                game.key("ctrl+q")
                status = game.wait_exit(10)
            finally:
                game.stop()
        finally:
            for proc in floors:
                proc.terminate()
                proc.wait()
            watch.stop()
    g, f = menu[pid], menu[idle_floor.pid]
    gw, fw = wall[pid], wall[frame_floor.pid]
    rows = [
        ("start to mapped window, ms", start_ms, floor_start_ms),
        ("peak RSS, MB", hwm / 1024, floor_hwm / 1024),
        ("menu: CPU % of a core (threads' run time)", g[1], f[1]),
        ("menu: wake-ups per second", g[2], f[2]),
        ("wall game: CPU % of a core (threads' run time)", gw[1], fw[1]),
        ("wall game: wake-ups per second", gw[2], fw[2]),
    ]
    print(f"scale {args.scale}x, {args.seconds:g} s each; the floor waits for events only "
          "beside the menu, 500 ms at a time beside the wall game")
    print(f"{'what':48} {'game':>9} {'floor':>9} {'ratio':>6}")
    for what, game_value, floor_value in rows:
        print(f"{what:48} {game_value:9.3f} {floor_value:9.3f} {ratio(game_value, floor_value):>6}")
    print(f"CPU by ticks: menu {g[0]:.2f} % (floor {f[0]:.2f} %), wall game {gw[0]:.2f} % "
          f"(floor {fw[0]:.2f} %); top-level windows created {len(watch.created)} "
          f"(the game's and two floors'); exit status {status}")
    if audio_env:
        print(f"wall game: {threads_seen(wall_threads, 'SDLAudio')} openings of the sound device")
    else:
        print(f"wall game: {len(tones)} tones sounded, "
              + ", ".join(f"{t.freq_hz:.0f} Hz for {t.duration_s * 1000:.0f} ms" for t in tones))
    print("wall game, the game's wake-ups per second by thread: " + ", ".join(
        f"{name} {rate:.2f}" + (f" ({seen} threads)" if seen > 1 else "")
        for name, (rate, seen) in sorted(wall_threads.items(), key=lambda item: -item[1][0])))
    err = game.stderr().strip()
    if err:
        print("stderr: " + err)


def threads_seen(threads, prefix):
    return sum(seen for name, (_, seen) in threads.items() if name.startswith(prefix))


def sound_device_open(pid):
    """Whether SDL's audio thread runs: the game closes its device once the
    speaker is quiet, and the thread goes with it."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                if f.read().startswith("SDLAudio"):
                    return True
        except OSError:
            pass
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--scale", type=int, default=1, choices=(1, 2))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--audio", default="disk", choices=("disk", "pulse"),
                        help="SDL's disk driver into a file (the tones are found in it), or "
                             "its PulseAudio driver on a server of the run's own")
    parser.add_argument("--work", default=os.path.join("build", "process-bench"),
                        help="scratch directory (emptied first)")
    args = parser.parse_args()
    sys.exit(harness.run("process_bench", lambda: bench(args)))


if __name__ == "__main__":
    main()
