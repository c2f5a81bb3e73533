#!/usr/bin/env python3
"""The real quorvalent-tennis when something around it fails.

    run_failures.py CASE --tennis BIN --work DIR

two-games: a second game started in the first one's directory is refused
(status 1, the reason on standard error, no window) and the first plays on.
stdout-closed, stdout-full: standard output a pipe that nobody reads, or
/dev/full: the game ends with status 1 and says why on standard error.
sighup: the terminal closed ends the game as Ctrl+Break does (255).
signal-*: SIGTERM, SIGINT or SIGHUP in a game's frame ends it with 255, as
Ctrl+Break; on the closing screen, where the run is over, with the run's 0.
display-lost-*: the X server killed under the game (at the logo, in the
menu, in a game, paused, fullscreen, during a tone): the game says so in a
line of its own, writes its closing lines and ends with status 1; on the
closing screen, where the run is over, it says so and ends as it would have.
wayland-display-lost: the same with the game on Wayland (Weston on its X11
backend in an Xvfb, which gives it the seat its headless backend lacks and
without which SDL's Wayland driver does not start): the compositor killed.
signal-at-display-loss: SIGTERM arriving just as the X server goes: the game
ends in one of its own two ways (255 for the signal, or the lost display's
line, closing lines and 1), never inside Xlib.
"""

import argparse
import array
import os
import signal
import subprocess
import sys
import tempfile

import harness
from harness import Failure, log, require_tools, wait_for
from harness.x11 import Game, XServer, enter_names

CREDITS = b"Quorvalent Tennis\r\nThanks for playing!\r\n"

# Start the program named after them with standard output a pipe whose
# reading end is closed, or /dev/full. The process stays the same (exec), so
# the game's window is found by its pid as usual; SIGPIPE is given back its
# default action, which Python ignores and an exec would pass on.
EXEC_WITH_STDOUT = ("import os, signal, sys; signal.signal(signal.SIGPIPE, signal.SIG_DFL); "
                    "os.dup2({}, 1); os.execv(sys.argv[1], sys.argv[1:])")
CLOSED_PIPE = EXEC_WITH_STDOUT.format("(lambda r, w: os.close(r) or w)(*os.pipe())")
FULL_DEVICE = EXEC_WITH_STDOUT.format("os.open('/dev/full', os.O_WRONLY)")


class Run(harness.Case):
    def __init__(self, args):
        super().__init__(args.work)
        self.rundir = self.path("run")
        os.makedirs(self.rundir)


def to_menu(game):
    """Logo, welcome screen and two empty names, each once the one before shows."""
    enter_names(game, names=("", ""))
    game.wait_menu()


def own_lines(errors):
    """The game's own messages on standard error (a sanitizer build adds its
    summary after them)."""
    return [line for line in errors.splitlines() if line.startswith("Quorvalent Tennis: ")]


def log_bytes(run):
    with open(os.path.join(run.rundir, "tennis.dat"), "rb") as f:
        return f.read()


def case_two_games(args):
    run = Run(args)
    with XServer() as x:
        first = Game(args.tennis, run.rundir, xserver=x)
        try:
            to_menu(first)
            try:
                second = subprocess.run([args.tennis], cwd=run.rundir, env=first.env,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=20)
            except subprocess.TimeoutExpired:
                raise Failure("the second game was not refused: it ran on for 20 s")
            errors = second.stderr.decode(errors="replace")
            if second.returncode != 1:
                raise Failure(f"the second game ended with {second.returncode}, not 1: "
                              f"{errors!r}")
            expected = ['Quorvalent Tennis: cannot create the results log "tennis.dat": '
                        "it is in use by another game running in this directory"]
            if own_lines(errors) != expected:
                raise Failure(f"the second game said {errors!r}, not {expected!r}")
            if second.stdout:
                raise Failure(f"the second game wrote {second.stdout!r}: it opened no screen "
                              "and has nothing to say there")
            log("the second game was refused")
            first.key("ctrl+q")
            status = first.wait_exit(30)
        finally:
            first.stop()
    if status != 0 or first.stdout() != CREDITS:
        raise Failure(f"the first game ended with {status} and {first.stdout()!r}; "
                      f"stderr {first.stderr()!r}")


def stdout_case(wrapper, reason):
    def case(args):
        run = Run(args)
        with XServer() as x:
            game = Game(sys.executable, run.rundir, xserver=x,
                                args=["-c", wrapper, args.tennis])
            try:
                to_menu(game)
                game.key("ctrl+q")
                status = game.wait_exit(30)
            finally:
                game.stop()
        errors = game.stderr()
        expected = ("Quorvalent Tennis: cannot write the closing lines to standard output: "
                    f"{reason}")
        if status != 1 or own_lines(errors)[-1:] != [expected]:
            raise Failure(f"status {status} (expected 1) and stderr {errors!r} "
                          f"(expected its last message to be {expected!r})")
        if log_bytes(run) != b"":
            raise Failure(f"tennis.dat holds {log_bytes(run)!r}")
    return case


def case_sighup(args):
    run = Run(args)
    with XServer() as x:
        game = Game(args.tennis, run.rundir, xserver=x)
        try:
            game.wait_window()
            wait_for(lambda: any(game.screenshot().rgb), 30, "the logo")
            game.proc.send_signal(signal.SIGHUP)
            status = game.wait_exit(10)
        finally:
            game.stop()
    if status != 255 or game.stdout() != b"^C\r\n":
        raise Failure(f"status {status} and console {game.stdout()!r} after SIGHUP, "
                      f"expected 255 and ^C; stderr {game.stderr()!r}")
    if log_bytes(run) != b"":
        raise Failure(f"tennis.dat holds {log_bytes(run)!r}")


def signal_case(moment, sig, args_of_game=(), ended=False):
    """A signal at the moment: 255 and "^C" during the run; after it, the
    run's status and its closing lines."""
    def case(args):
        run = Run(args)
        with XServer() as x:
            game = Game(args.tennis, run.rundir, xserver=x, args=list(args_of_game))
            try:
                moment(game, None)
                game.proc.send_signal(sig)
                status = game.wait_exit(10)
            finally:
                game.stop()
        expected = (0, CREDITS) if ended else (255, b"^C\r\n")
        if (status, game.stdout()) != expected or own_lines(game.stderr()):
            raise Failure(f"status {status} and console {game.stdout()!r} after {sig!r}, "
                          f"expected {expected}; stderr {game.stderr()!r}")
        if log_bytes(run) != b"":
            raise Failure(f"tennis.dat holds {log_bytes(run)!r}")
    return case


def sounding(path):
    """The speaker's newest buffer in SDL's disk-audio file holds sound."""
    try:
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 256 * 4))
            samples = array.array("f", f.read())
    except FileNotFoundError:
        return False
    return any(abs(v) > 0.01 for v in samples)


def wall_game(game):
    to_menu(game)
    game.key("1")
    wait_for(lambda: game.screenshot().pixel(200, 100) == harness.images.GREEN, 20,
             "the wall game")


def at_logo(game, audio_path):
    game.wait_window()
    wait_for(lambda: any(game.screenshot().rgb), 30, "the logo")


def in_menu(game, audio_path):
    to_menu(game)


def in_game(game, audio_path):
    wall_game(game)


def paused(game, audio_path):
    wall_game(game)
    game.key("Pause")
    game.wait_still()


def fullscreen(game, audio_path):
    at_logo(game, audio_path)
    game.key("alt+Return")
    wait_for(lambda: game.geometry() == (1024, 768), 10, "the window to fill the display")


def during_a_tone(game, audio_path):
    # The wall game's serve is returned at once, with the 100 ms hit beep.
    wall_game(game)
    game.key("Return")
    wait_for(lambda: sounding(audio_path), 10, "the hit beep", interval_s=0.002)


def closing_screen(game, audio_path):
    # Run as the desktop's launcher runs it: the closing lines stay in the
    # window until a key, and the run is over.
    to_menu(game)
    game.key("ctrl+q")
    wait_for(lambda: not harness.tennis.looks_like_menu(game.screenshot()), 20,
             "the closing screen")


def display_lost(moment, args_of_game=(), ended=False):
    """The X server killed at the moment: the game says so and ends, with
    status 1, or with the status it had when the run had already ended."""
    def case(args):
        run = Run(args)
        audio_path = os.path.join(run.path(), "speaker.raw")
        with XServer() as x:
            game = Game(args.tennis, run.rundir, xserver=x, audio_file=audio_path,
                        args=list(args_of_game))
            try:
                moment(game, audio_path)
                x.proc.kill()
                x.proc.wait()
                log("the X server was killed")
                status = game.wait_exit(20)
            finally:
                game.stop()
        errors = game.stderr()
        expected = (f'Quorvalent Tennis: the connection to the display "{x.display}" broke '
                    "(its X server ended or cut it off)" + ("" if ended else "; the game ends"))
        expected_status = 0 if ended else 1
        if (status != expected_status or own_lines(errors)[-1:] != [expected] or
                "X connection" in errors):
            raise Failure(f"status {status} (expected {expected_status}) and stderr {errors!r} "
                          f"(expected its last message to be {expected!r}, and none of Xlib's)")
        if game.stdout() != CREDITS:
            raise Failure(f"the closing lines are {game.stdout()!r}, not {CREDITS!r}")
        if log_bytes(run) != b"":
            raise Failure(f"tennis.dat holds {log_bytes(run)!r}")
    return case


def case_wayland_display_lost(args):
    require_tools("weston")
    run = Run(args)
    audio_path = run.path("speaker.raw")
    socket = "tennis-test"
    with XServer() as x, tempfile.TemporaryDirectory(prefix="quorvalent-wayland-") as runtime:
        env = dict(os.environ, DISPLAY=x.display, XDG_RUNTIME_DIR=runtime)
        with open(run.path("weston.log"), "wb") as weston_log:
            weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--socket={socket}", "--no-config",
                 "--idle-time=0", "--width=800", "--height=600"],
                env=env, stdout=weston_log, stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), 30,
                     "Weston's socket")
            game = Game(args.tennis, run.rundir, audio_file=audio_path,
                        extra_env={"WAYLAND_DISPLAY": socket, "XDG_RUNTIME_DIR": runtime,
                                   "SDL_VIDEODRIVER": "wayland"})
            try:
                # The speaker opens once the window is open: the game is at its logo.
                wait_for(lambda: os.path.exists(audio_path) or not game.alive(), 30,
                         "the game's window on Wayland")
                weston.kill()
                weston.wait()
                log("Weston was killed")
                status = game.wait_exit(20)
            finally:
                game.stop()
        finally:
            if weston.poll() is None:
                weston.kill()
                weston.wait()
    errors = game.stderr()
    expected = (f'Quorvalent Tennis: the connection to the display "{socket}" broke '
                "(its Wayland compositor ended or cut it off); the game ends")
    if status != 1 or own_lines(errors)[-1:] != [expected]:
        raise Failure(f"status {status} (expected 1) and stderr {errors!r} "
                      f"(expected its last message to be {expected!r})")
    if game.stdout() != CREDITS:
        raise Failure(f"the closing lines are {game.stdout()!r}, not {CREDITS!r}")
    if log_bytes(run) != b"":
        raise Failure(f"tennis.dat holds {log_bytes(run)!r}")


def case_signal_at_display_loss(args):
    # The game is stopped while its server dies and the signal comes, so that
    # its threads find both at once as it goes on: the wait that the signal
    # ends may be the one that finds the connection broken. A few rounds, as
    # either may come first.
    for round_number in range(10):
        run = Run(argparse.Namespace(work=os.path.join(args.work, f"round-{round_number}")))
        with XServer() as x:
            game = Game(args.tennis, run.rundir, xserver=x)
            try:
                to_menu(game)
                game.proc.send_signal(signal.SIGSTOP)
                x.proc.kill()
                x.proc.wait()
                game.proc.send_signal(signal.SIGTERM)
                game.proc.send_signal(signal.SIGCONT)
                status = game.wait_exit(20)
            finally:
                game.stop()
        errors = game.stderr()
        lost = (f'Quorvalent Tennis: the connection to the display "{x.display}" broke '
                "(its X server ended or cut it off); the game ends")
        if status == 255 and game.stdout() == b"^C\r\n" and not own_lines(errors):
            log(f"round {round_number}: the signal came first")
        elif status == 1 and own_lines(errors) == [lost] and game.stdout() == CREDITS:
            log(f"round {round_number}: the lost display came first")
        else:
            raise Failure(f"round {round_number}: status {status}, console {game.stdout()!r}, "
                          f"stderr {errors!r}: neither the signal's end nor the lost "
                          "display's")


CASES = {
    "display-lost-at-logo": display_lost(at_logo),
    "display-lost-in-menu": display_lost(in_menu),
    "display-lost-in-game": display_lost(in_game),
    "display-lost-paused": display_lost(paused),
    "display-lost-fullscreen": display_lost(fullscreen),
    "display-lost-during-a-tone": display_lost(during_a_tone),
    "display-lost-closing-screen": display_lost(closing_screen, ["--closing-screen"], ended=True),
    "two-games": case_two_games,
    "stdout-closed": stdout_case(CLOSED_PIPE, "Broken pipe"),
    "stdout-full": stdout_case(FULL_DEVICE, "No space left on device"),
    "sighup": case_sighup,
    "signal-in-a-game": signal_case(in_game, signal.SIGTERM),
    "signal-on-closing-screen-sigterm": signal_case(closing_screen, signal.SIGTERM,
                                                    ["--closing-screen"], ended=True),
    "signal-on-closing-screen-sigint": signal_case(closing_screen, signal.SIGINT,
                                                   ["--closing-screen"], ended=True),
    "signal-on-closing-screen-sighup": signal_case(closing_screen, signal.SIGHUP,
                                                   ["--closing-screen"], ended=True),
    "signal-at-display-loss": case_signal_at_display_loss,
    "wayland-display-lost": case_wayland_display_lost,
}


def main():
    harness.cases_main(CASES, __doc__, ("tennis",))


if __name__ == "__main__":
    main()
