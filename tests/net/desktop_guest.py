#!/usr/bin/env python3
"""The desktop as a guest: the host (quorvalent-record --host, its queued keys
written down) and a second quorvalent-tennis --join LINK, each under an Xvfb
of its own, on 127.0.0.1 and a port the host picks. The guest types the second
name in its own window and plays the top racket of a two-player point; the
host's keyboard does the rest and leaves with Ctrl+Q. Then:

- the guest's window equals the host's at rest, pixel for pixel;
- the guest ends with status 0 and the host's closing lines on its console;
- the host's key script holds the guest's keys, and its replay gives the
  host's tennis.dat and closing lines.

- the host's frames took as long as the game's delays ask, give or take
  the little its own work takes: it never waited for its guest.

    desktop_guest.py --record BIN --tennis BIN --replay BIN --work DIR
                     [--delay-ms D --jitter-ms J [--wire [--loss P]]] [--run-with PROGRAM]

With --delay-ms the guest reaches the host through a proxy on 127.0.0.1
that holds every piece each way for D ms, give or take up to J (in order, as
TCP keeps it): a round trip of about 2 D. With --wire as well, host and
guest are in network namespaces of their own, joined by a wire that holds
each packet as long, and loses P % of them each way (root only: skipped
otherwise). The same must hold: the host plays as ever, and the guest ends
on the host's exact last picture. With --run-with (scripts/wine-run) the
guest is the Windows build's game under Wine.
"""

import argparse
import contextlib
import os
import queue
import random
import re
import socket
import threading
import time

import harness
from harness import Failure, log, netns, wait_for
from harness.sound import AudioFile
from harness.tennis import NAME1, looks_like_menu, read_rules, serving_side
from harness.x11 import Game, XServer

GUEST_NAME = "Ann"


class DelayingProxy:
    """Forwards connections from a port of its own to the host's, each way
    holding what it read for delay_ms give or take jitter_ms, in order.
    Bounded: it serves until closed, and each connection ends with either end."""

    def __init__(self, target_port, delay_ms, jitter_ms, seed=1):
        self.target = ("127.0.0.1", target_port)
        self.delay_s, self.jitter_s = delay_ms / 1000, jitter_ms / 1000
        self.random = random.Random(seed)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.target)
            for a, b in ((client, server), (server, client)):
                pieces = queue.Queue()
                threading.Thread(target=self._read, args=(a, pieces), daemon=True).start()
                threading.Thread(target=self._write, args=(b, pieces), daemon=True).start()

    def _read(self, source, pieces):
        due = 0.0
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            # Never before the piece ahead of it: TCP keeps the order.
            due = max(due, time.monotonic() + self.delay_s +
                      self.random.uniform(-self.jitter_s, self.jitter_s))
            pieces.put((due, data))
            if not data:
                return

    @staticmethod
    def _write(sink, pieces):
        while True:
            due, data = pieces.get()
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if not data:
                    sink.shutdown(socket.SHUT_WR)
                    return
                sink.sendall(data)
            except OSError:
                return

    def close(self):
        self.closed = True
        self.listener.close()


# The host's own work in a frame, over what its delay asks, in real
# milliseconds: drawing, the picture published for the guest, the poll.
# Generous, for a busy machine; a host that waited for its guest would
# spend a round trip here in every frame.
MOST_MEDIAN_WORK_MS = 25
MOST_WORK_MS = 250


def check_frame_times(case, delays_path, speed):
    """The real length of each of the host's game frames against its delay."""
    with open(delays_path, encoding="ascii") as f:
        ends = [tuple(int(x) for x in line.split()) for line in f if line.strip()]
    work = sorted((real - real_before - (due - due_before)) / speed
                  for (due_before, real_before), (due, real) in zip(ends, ends[1:])
                  # Delays in a row within a game: a frame's, a point's tone.
                  if 0 < due - due_before <= 1100)
    if len(work) < 10:
        raise Failure(f"only {len(work)} frames in a row in the host's delays")
    median = work[len(work) // 2]
    log(f"the host's work over its delays in {len(work)} frames: median {median:.1f} ms, "
        f"90th percentile {work[len(work) * 9 // 10]:.1f} ms, most {work[-1]:.1f} ms")
    case.check(median <= MOST_MEDIAN_WORK_MS and work[-1] <= MOST_WORK_MS,
               f"the host's frames ran late: median {median:.1f} ms, most {work[-1]:.1f} ms "
               f"(at most {MOST_MEDIAN_WORK_MS} and {MOST_WORK_MS} ms)")


def body(args):
    case = harness.Case(args.work)
    replays = harness.replay.Replays(args.replay, case.work)
    rules = read_rules(replays)
    host_dir, guest_dir = case.path("host", "run"), case.path("guest", "run")
    os.makedirs(host_dir)
    os.makedirs(guest_dir)
    keys_path = case.path("host.keys")
    delays_path = case.path("host.delays")
    audio_path = case.path("speaker.raw")
    audio = AudioFile(audio_path)
    speed = 4
    wire = (netns.Wire(args.delay_ms, args.jitter_ms, args.loss) if args.wire
            else contextlib.nullcontext())
    # An X server each: xwd reads only what shows, and two windows of a server
    # without a window manager start one above the other.
    with wire, XServer() as x, XServer() as y:
        address = wire.HOST if args.wire else "127.0.0.1"
        if args.wire:
            round_trip = netns.tcp_round_trip_ms(wire.nets, "g", "h", wire.HOST, count=8)
            log(f"TCP round trips over the wire: median {round_trip[0]:.1f} ms, "
                f"least {round_trip[1]:.1f}, most {round_trip[2]:.1f}")
        host_prefix = wire.nets.prefix("h") if args.wire else []
        guest_prefix = wire.nets.prefix("g") if args.wire else []
        host = Game(args.record, host_dir, xserver=x, audio_file=audio_path, prefix=host_prefix,
                    args=["--speed", str(speed), "--host", f"{address}:0",
                          "--delays", delays_path, keys_path])
        audio.watch_process(host.proc.pid)
        guest = proxy = None
        try:
            link = wait_for(lambda: (re.search(re.escape(f"http://{address}:") +
                                               r"\d+/#join=[0-9a-f]{32}",
                                               host.stderr()) or [None])[0],
                            30, "the join link on the host's standard error")
            host.wait_window()
            if args.delay_ms and not args.wire:
                port = int(re.search(r":(\d+)/", link).group(1))
                proxy = DelayingProxy(port, args.delay_ms, args.jitter_ms)
                link = link.replace(f":{port}/", f":{proxy.port}/")
                log(f"the guest goes through a proxy holding each piece {args.delay_ms} ms "
                    f"± {args.jitter_ms} ms each way")
            if args.run_with:
                guest = Game(args.run_with, guest_dir, xserver=y,
                             args=[args.tennis, "--join", link])
            else:
                guest = Game(args.tennis, guest_dir, xserver=y, args=["--join", link],
                             prefix=guest_prefix)
            guest.wait_window()
            logo = host.wait_picture()
            wait_for(lambda: guest.screenshot().rgb == logo.rgb, 30, "the logo in the guest's window")
            log("the guest's window shows the logo, pixel for pixel")
            host.key("space")
            host.wait_changed(logo, "the welcome screen")
            host.key("Return")
            prompt = host.wait_picture()
            host.type_text(NAME1)
            host.wait_changed(prompt, "the first name's echo")
            host.key("Return")
            host.wait_changed(prompt, "the second name's prompt")
            guest.type_text(GUEST_NAME)
            guest.key("Return")
            wait_for(lambda: looks_like_menu(host.screenshot()), 30, "the menu after the guest's name")
            log("the guest's name, typed in its window, took the host to the menu")
            host.key("2")
            side = wait_for(lambda: serving_side(host.screenshot(), rules), 30, "a serve position")
            log(f"the {side} player serves")
            tones_before = len(audio.update())
            if side == "top":
                guest.type_text("s")
                guest.key("Tab")
            else:
                host.key("Return")
                guest.type_text("ss")
            wait_for(lambda: any(t.freq_hz > rules.point_tone.hz * 0.8
                                 for t in audio.update()[tones_before:]),
                     60, "the point's tone", interval_s=0.25)
            host.key("Escape")
            wait_for(lambda: looks_like_menu(host.screenshot()), 30, "the menu after the point")
            rest = host.wait_still()
            wait_for(lambda: guest.screenshot().rgb == rest.rgb, 30,
                     "the guest's window equal to the host's at rest")
            log("the guest's window is the host's, pixel for pixel")
            host.key("ctrl+q")
            status = host.wait_exit(30)
            guest_status = guest.wait_exit(30)
        finally:
            if proxy is not None:
                proxy.close()
            audio.stop_watching()
            for game in (guest, host):
                if game is not None:
                    game.stop()

    stdout = host.stdout()
    case.check(status == 0, f"the host's exit status {status}, expected 0; "
                            f"stderr: {host.stderr()[-600:]!r}")
    case.check(guest_status == 0, f"the guest's exit status {guest_status}, expected 0; "
                                  f"stderr: {guest.stderr()[-600:]!r}")
    case.check(guest.stdout() == stdout,
               f"the guest's console {guest.stdout()!r}, the host's {stdout!r}")
    with open(keys_path, encoding="utf-8") as f:
        recorded = f.read()
    # Keys of one moment share a line: "nn" Enter.
    typed = "".join(re.findall(r'"([^"]*)"', recorded))
    case.check(GUEST_NAME in typed, f"the host's key script lacks the guest's name: {typed!r}")
    case.check(("Tab" in recorded) if side == "top" else (typed.count("s") >= 1),
               "the host's key script lacks the guest's racket keys")
    check_frame_times(case, delays_path, speed)
    seeds = re.findall(r"^# seed: (\d+)$", recorded, re.M)
    if len(seeds) != 1:
        raise Failure(f"the script names {len(seeds)} seeds, expected 1")
    out, _ = replays.file("host", keys_path, int(seeds[0]))
    for name, actual in (("tennis.dat", os.path.join(host_dir, "tennis.dat")),
                         ("console.txt", host.stdout_path)):
        with open(os.path.join(out, name), "rb") as f, open(actual, "rb") as g:
            replayed, played = f.read(), g.read()
        case.check(replayed == played, f"the replay's {name} {replayed!r}, the host's {played!r}")
    case.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--record", required=True)
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--jitter-ms", type=int, default=0)
    parser.add_argument("--wire", action="store_true")
    parser.add_argument("--loss", type=float, default=0)
    parser.add_argument("--run-with", help="a program that runs the guest (scripts/wine-run)")
    args = parser.parse_args()
    args.record, args.tennis, args.replay = (os.path.abspath(p) for p in
                                             (args.record, args.tennis, args.replay))
    args.run_with = args.run_with and os.path.abspath(args.run_with)
    harness.main("desktop-guest", lambda: body(args))


if __name__ == "__main__":
    main()
