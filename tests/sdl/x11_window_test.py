#!/usr/bin/env python3
"""The game's window under a real X server without a window manager.

    x11_window_test.py CASE --tennis BIN --work DIR

one-window: a run creates exactly one top-level window (xev on the root).
huge-window: a window resized to 32767x32767 is survived and brought back
to the display's size.
small-display: on a 320x240 display the window fits it, the picture shrunk.
fullscreen: Alt+Enter fills the display with the picture letterboxed at the
right place, and quick toggles do not hold the game up.
still-logo: a game waiting at its logo for a key does not wake at all, none
of its threads (no time limit of its own, no look at the display's
connection, the sound device closed in the quiet).
"""

import os
import time

import harness
from harness import Failure, wait_for
from harness.x11 import WINDOW_1X, Game, RootWatch, XServer, picture_rect


def stopped_by_sigterm(game):
    """Ends the game with SIGTERM, which must give status 255."""
    status = game.terminate()
    if status != 255:
        raise Failure(f"status {status} after SIGTERM, not 255; the game said: "
                      f"{game.stderr()[-3000:]!r}")


def one_window(x, start):
    watch = RootWatch(x.display)
    try:
        game = start()
        logo = game.wait_picture()
        game.key("space")
        game.wait_changed(logo, "the welcome screen after the logo")
        stopped_by_sigterm(game)
    finally:
        watch.stop()
    created = [line for _, line in watch.created]
    if len(created) != 1:
        raise Failure(f"{len(created)} top-level windows created, not 1: {created}")


def huge_window(x, start):
    game = start()
    game.xdotool("windowsize", str(game.wait_window()), "32767", "32767")
    # Brought back to the display's size at most, and still drawn.
    wait_for(lambda: game.geometry() == (1024, 768), 10, "the window to come back")
    logo = game.wait_picture()
    game.key("space")
    game.wait_changed(logo, "the welcome screen drawn in the window brought back")
    stopped_by_sigterm(game)


def small_display(x, start):
    game = start()
    logo = game.wait_picture()
    if (logo.width, logo.height) != (320, 240):
        raise Failure(f"the window is {logo.width}x{logo.height} on a 320x240 display")
    # Half size: the logo's picture, every other pixel of it, fills the window.
    if not logo.rgb.strip(b"\0"):
        raise Failure("the window shows nothing")
    game.key("space")
    game.wait_changed(logo, "the welcome screen in the small window")
    stopped_by_sigterm(game)


def fullscreen(x, start):
    game = start()
    windowed = game.wait_picture()
    if (windowed.width, windowed.height) != (640, 480) or game.geometry() != WINDOW_1X:
        raise Failure(f"the picture is {windowed.width}x{windowed.height} in a window of "
                      f"{game.geometry()}, not 640x480 in {WINDOW_1X}")
    game.key("alt+Return")
    wait_for(lambda: game.geometry() == (1024, 768), 5, "the window to fill the display")

    def letterboxed():
        shot = game.window_shot()
        x, y, _, _ = picture_rect(1024, 768)
        return (shot.width, shot.height) == (1024, 768) and \
            shot.crop(x, y, 640, 480).rgb == windowed.rgb

    wait_for(letterboxed, 5, "the picture letterboxed in the middle of the display")
    # Forty-one quick toggles end windowed (the next 41 fullscreen again),
    # and the game takes them at once: waiting 100 ms for a window manager at
    # each would take 4 s. The best of up to three bursts counts, as a loaded
    # machine can hold up one burst but not shorten the game's own waits.
    took = []
    for burst in range(3):
        started = time.monotonic()
        game.key(*["alt+Return"] * 41, delay_ms=5)
        size, picture = (WINDOW_1X, windowed) if burst % 2 == 0 else ((1024, 768), None)
        wait_for(lambda: game.geometry() == size and
                 (picture is None or game.screenshot().rgb == picture.rgb),
                 30, f"the window at {size[0]}x{size[1]} after burst {burst + 1} of toggles")
        took.append(time.monotonic() - started)
        if took[-1] <= 3:
            break
    if min(took) > 3:
        raise Failure(f"41 toggles held the game up for {', '.join(f'{t:.1f}' for t in took)} s")
    if len(took) % 2 == 0:  # fullscreen: back to 1x for the end
        game.key("alt+Return")
        wait_for(lambda: game.geometry() == WINDOW_1X, 30, "the window back at 1x")
    stopped_by_sigterm(game)


def context_switches(pid):
    """Of every thread of the process alive now."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def still_logo(x, start):
    game = start()
    game.wait_picture()
    wait_for(lambda: not any(open(f"/proc/{game.proc.pid}/task/{t}/comm").read().startswith(
        "SDLAudio") for t in os.listdir(f"/proc/{game.proc.pid}/task")), 20,
        "the sound device to close in the quiet")
    before = context_switches(game.proc.pid)
    time.sleep(3)  # the span looked at, not a wait for a state
    woke = context_switches(game.proc.pid) - before
    # One to spare for a stray event of the server's; a wait cut into steps
    # wakes several times a second.
    if woke > 1:
        raise Failure(f"the game's threads woke {woke} times in 3 s at the logo")
    stopped_by_sigterm(game)


CASES = {"one-window": one_window, "still-logo": still_logo, "huge-window": huge_window, "small-display": small_display,
         "fullscreen": fullscreen}
# The display each case runs on, where it is not the harness's own.
DISPLAY_SIZES = {"small-display": (320, 240)}


def run_case(play):
    """The case's body, play(x, start), given its display and start(), which
    starts a game there (each stopped at the end)."""
    def run(args):
        case = harness.Case(args.work)
        rundir = case.path("run")
        os.makedirs(rundir)
        games = []

        def start():
            games.append(Game(args.tennis, rundir, xserver=x))
            return games[-1]

        with XServer(*DISPLAY_SIZES.get(args.case, ())) as x:
            try:
                play(x, start)
            finally:
                for game in games:
                    game.stop()

    return run


def main():
    harness.cases_main({name: run_case(play) for name, play in CASES.items()}, __doc__,
                       ("tennis",))


if __name__ == "__main__":
    main()
