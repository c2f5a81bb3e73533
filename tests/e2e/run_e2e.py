#!/usr/bin/env python3
"""End-to-end tests of the real quorvalent-tennis in a real (virtual) window.

    run_e2e.py CASE --tennis BIN --replay BIN --work DIR

CASE is one of the names in CASES. Each case starts its own Xvfb, runs the
game with a fresh empty directory as its current directory, types with
xdotool like a player and checks what a player and a maintainer would see:
the window's pixels against the replay tool's frames for the same keys, the
exit status, tennis.dat, the console lines and what the speaker played.
On a failure the screenshots, diffs and outputs stay in DIR.
"""

import os
import re

import harness
from harness import Failure, log, wait_for
from harness.images import diff_image, diff_pixels, read_png
from harness.play import (check_tone, return_serve, serve_to_point, start_wall_game,
                          two_player_game_to_menu)
from harness.replay import frame_at, frame_between
from harness.sound import AudioFile
from harness.tennis import NAME1, NAME2, TitleScript, read_rules, serve_replays
from harness.x11 import WINDOW_1X, Game, XServer, enter_names

# The game echoes each typed character; a test types the next one only once
# the window shows the echo. In the replay script each character comes
# 100 ms after the one before, so each echo has a frame of its own.
TITLES = TitleScript(typing_step_ms=100)

# The same keys, for the replay tool: each screen waits long enough in virtual
# time to leave a frame of its own.
REPLAY_TO_TRAINING = f"""\
# logo, welcome, both names, the menu, the wall game's first frame, then the
# training game's (its ball drops from where the wall game left the ball)
{TITLES.lines()}5000 "1"
5600 Esc
7000 "3"
7700 Esc
9000 Ctrl+Q
"""
MENU_MS = TITLES.menu_ms(5000)
WALL_FIRST_FRAME_MS = 5000
TRAINING_FIRST_FRAME_MS = 7000

# The wall and training games left at 0 : 0, then the two-player game's first
# frame, which only the serve's draw changes: nothing the earlier games leave
# behind shows in it.
REPLAY_TO_TWO_PLAYER_GAME = f"""\
{TitleScript(leave=(0, 0, 0, 0)).lines()}0 "1"
1000 Esc
2000 "3"
3000 Esc
4000 "2"
5000 Esc
6000 Ctrl+Q
"""
TWO_PLAYER_FIRST_FRAME_MS = 4000

REPLAY_STRAIGHT_OUT = f"""\
{TitleScript().lines()}5000 Ctrl+Q
"""


class Case(harness.Case):
    def __init__(self, args):
        super().__init__(args.work)
        self.args = args
        self.rundir = self.path("run")  # the game's current directory
        os.makedirs(self.rundir)
        self.audio_path = self.path("speaker.raw")
        self.replays = harness.replay.Replays(args.replay, self.work)
        self.rules = read_rules(self.replays)

    def replay(self, name, script, seed=1):
        return self.replays.script(name, script, seed)

    def save(self, name, image):
        path = self.path(name + ".png")
        harness.images.write_png(path, image)
        return path

    def wait_screen(self, game, expected, what, timeout_s):
        game.wait_screen(expected, what, timeout_s, self.work)


def run_game(case, xserver, audio=None):
    """The game in xserver; audio, an AudioFile, then notes how long it waits for a core."""
    run_with = getattr(case.args, "run_with", None)
    if run_with:  # the Windows build, through scripts/wine-run
        game = Game(run_with, case.rundir, xserver=xserver, audio_file=case.audio_path,
                    args=(case.args.tennis,))
    else:
        game = Game(case.args.tennis, case.rundir, xserver=xserver, audio_file=case.audio_path)
    if audio is not None:
        audio.watch_process(game.proc.pid)
    return game


def new_audio(case):
    return AudioFile(case.audio_path)


# --- the cases ------------------------------------------------------------------


def replayed_screens(case):
    """The replay's pictures of each screen the play case passes (the title
    screens as enter_names takes them, the menu, each game's first frame, the
    two-player one for each serving side) and its closing lines."""
    _, frames = case.replay("to-training", REPLAY_TO_TRAINING)
    two_player = serve_replays(case.replays, case.rules, "to-two-player-game",
                               REPLAY_TO_TWO_PLAYER_GAME, TWO_PLAYER_FIRST_FRAME_MS)
    credits_dir, _ = case.replay("straight-out", REPLAY_STRAIGHT_OUT)
    return {
        "titles": {
            "logo": frame_between(frames, *TITLES.logo_ms, "the logo"),
            "welcome": frame_between(frames, *TITLES.welcome_ms, "the welcome screen"),
            "prompt1": frame_between(frames, *TITLES.prompt_ms[0], "the first name prompt"),
            "echo1": [frame_between(frames, *span, f"the echo of {NAME1[:i + 1]}")
                      for i, span in enumerate(TITLES.echo_ms[0])],
            "prompt2": frame_between(frames, *TITLES.prompt_ms[1], "the second name prompt"),
            "echo2": [frame_between(frames, *span, f"the echo of {NAME2[:i + 1]}")
                      for i, span in enumerate(TITLES.echo_ms[1])],
        },
        "menu": frame_between(frames, *MENU_MS, "the menu"),
        "wall": frame_at(frames, WALL_FIRST_FRAME_MS, "the wall game's first frame"),
        "training": frame_at(frames, TRAINING_FIRST_FRAME_MS, "the training game's first frame"),
        "two-player": {side: replay.first for side, replay in two_player.items()},
        "credits": harness.read_bytes(os.path.join(credits_dir, "console.txt")),
    }


def play_wall_game(case, game, screens):
    """A wall game: its first frame, the serve returned, Escape to the menu."""
    game.key("1")
    case.wait_screen(game, screens["wall"], "wall game first frame", 20)
    return_serve(game, case.rules)
    game.key("Escape")
    case.wait_screen(game, screens["menu"], "menu after the wall game", 20)


def look_at_training_game(case, game, screens):
    """A training game's first frame, then Escape to the menu."""
    game.key("3")
    case.wait_screen(game, screens["training"], "training game first frame", 20)
    game.key("Escape")
    case.wait_screen(game, screens["menu"], "menu after the training game", 20)


def play_two_player_point(case, game, audio, screens):
    """A two-player game, its first frame pixel for pixel, to its first point;
    Escape to the menu. The log line and the winner."""
    line, winner = serve_to_point(game, audio, case.rules, screens["two-player"], case.work)
    game.key("Escape")
    case.wait_screen(game, screens["menu"], "menu after the two-player game", 20)
    return line, winner


def check_played_out(case, game, status, line, winner, credits):
    """Ctrl+Q's status 0, the game's line in tennis.dat and the closing lines."""
    stdout = game.stdout()
    case.check(status == 0,
               f"exit status {status}, expected 0; stderr: {game.stderr().strip()[-600:]!r}")
    log_bytes = harness.read_bytes(os.path.join(case.rundir, "tennis.dat"))
    expected_log = line.encode("cp866") + b"\r\n"
    case.check(log_bytes == expected_log,
               f"tennis.dat holds {log_bytes!r}, expected {expected_log!r} (CP866)")
    expected_out = ("В последней игре победил " + winner + "\r\n").encode() + credits
    case.check(stdout == expected_out, f"console {stdout!r}, expected {expected_out!r}")
    case.check(b"\r\n" in credits and credits.endswith(b"\r\n"),
               f"closing lines {credits!r} are not ended by CR LF")


def check_heard(case, audio):
    """Two hit beeps (the wall game's return and the serve), then the point tone."""
    audio.update()
    audio.stop_watching()
    tones = [audio.on_wall_clock(tone) for tone in audio.finder.finish()]
    log(f"speaker: {tones} ({audio.seconds():.1f} s of sound written)")
    case.check(len(tones) == 3, f"speaker played {tones}, expected 3 tones")
    if len(tones) == 3:
        rules = case.rules
        check_tone(case, tones[0], rules.hit_tone, 20, "the wall game's hit beep")
        check_tone(case, tones[1], rules.hit_tone, 20, "the serve's hit beep")
        check_tone(case, tones[2], rules.point_tone, 50, "the point tone")


def case_play(args):
    """Names (one Cyrillic), the menu, a wall game with the ball served and
    returned, Escape, a training game's first frame, Escape, a two-player game
    to a point, Escape, Ctrl+Q."""
    case = Case(args)
    screens = replayed_screens(case)
    audio = new_audio(case)
    with XServer() as x:
        game = run_game(case, x, audio)
        try:
            enter_names(game, screens["titles"], work=case.work)
            case.wait_screen(game, screens["menu"], "menu", 20)
            play_wall_game(case, game, screens)
            look_at_training_game(case, game, screens)
            line, winner = play_two_player_point(case, game, audio, screens)
            game.key("ctrl+q")
            status = game.wait_exit(30)
        finally:
            game.stop()
    check_played_out(case, game, status, line, winner, screens["credits"])
    check_heard(case, audio)
    case.finish()


def case_no_display(args):
    """Without a display the graphics screen cannot open."""
    case = Case(args)
    game = Game(args.tennis, case.rundir, audio_file=case.audio_path)
    try:
        status = game.wait_exit(20)
    finally:
        game.stop()
    stdout = game.stdout()
    case.check(status == 1, f"exit status {status}, expected 1")
    expected = b"BGI Error: Graphics not initialized (use InitGraph)\r\n"
    case.check(stdout == expected, f"console {stdout!r}, expected {expected!r}")
    log_path = os.path.join(case.rundir, "tennis.dat")
    case.check(os.path.exists(log_path) and os.path.getsize(log_path) == 0,
               "tennis.dat should have been created empty")
    case.finish()


def break_case(args, how):
    """A completed two-player game, then the run is broken off: the game's line
    must already be in tennis.dat."""
    case = Case(args)
    audio = new_audio(case)
    with XServer() as x:
        game = run_game(case, x)
        try:
            line, _ = two_player_game_to_menu(game, audio, case.rules)
            if how == "ctrl+Pause":
                # Break off in the middle of the next game.
                start_wall_game(game)
                game.key(getattr(args, "break_key", "ctrl+Pause"))
            else:
                game.close_window()
            status = game.wait_exit(30)
        finally:
            game.stop()
    stdout = game.stdout()
    case.check(status == 255, f"exit status {status}, expected 255; "
                              f"stderr: {game.stderr().strip()[-600:]!r}")
    # Broken off: no closing lines, only the break's own mark.
    case.check(stdout == b"^C\r\n", f"console {stdout!r}, expected only ^C and CR LF")
    with open(os.path.join(case.rundir, "tennis.dat"), "rb") as f:
        log_bytes = f.read()
    expected_log = line.encode("cp866") + b"\r\n"
    case.check(log_bytes == expected_log,
               f"tennis.dat holds {log_bytes!r}, expected {expected_log!r}")
    case.finish()


def play_then_break_off_paused(game, audio, rules):
    """A two-player game to a point, Escape, a wall game with the ball
    returned, Pause, Ctrl+Break; the log line, the picture Pause held and
    the exit status."""
    line, _ = two_player_game_to_menu(game, audio, rules)
    start_wall_game(game)
    return_serve(game, rules)
    game.key("Pause")
    last = game.wait_still()
    log("the game holds still after Pause")
    game.key("ctrl+Pause")
    return line, last, game.wait_exit(30)


def recorded_seed(case, keys_path):
    """The seed the recorded script names; the old script replaced by it,
    nothing left beside it."""
    with open(keys_path, encoding="utf-8") as f:
        recorded = f.read()
    seeds = re.findall(r"^# seed: (\d+)$", recorded, re.M)
    case.check(len(seeds) == 1, f"the script names {len(seeds)} seeds, expected 1")
    left = [n for n in os.listdir(case.work) if ".recording-" in n]
    case.check("an old script" not in recorded and not left,
               f"the old script was not replaced, or its replacement is left beside it: {left}")
    case.finish()
    return int(seeds[0])


def check_replay_as_played(case, game, status, line, last, out, frames):
    """The replay of the recorded script: the game's status, tennis.dat,
    console and last frame."""
    replay_console = harness.read_bytes(os.path.join(out, "console.txt"))
    replay_log = harness.read_bytes(os.path.join(out, "tennis.dat"))
    log_bytes = harness.read_bytes(os.path.join(case.rundir, "tennis.dat"))
    stdout = game.stdout()
    case.check(status == 255, f"exit status {status}, expected 255; "
                              f"stderr: {game.stderr().strip()[-600:]!r}")
    case.check(log_bytes == line.encode("cp866") + b"\r\n",
               f"tennis.dat holds {log_bytes!r}, expected the point's line {line!r}")
    case.check(replay_log == log_bytes,
               f"the replay's tennis.dat holds {replay_log!r}, the game's {log_bytes!r}")
    case.check(replay_console == stdout,
               f"the replay's console {replay_console!r}, the game's {stdout!r}")
    held = [(t, path) for t, path in frames if not path.endswith("-wait.png")]
    if not held:
        raise Failure("the replay wrote no frame")
    replay_last = read_png(held[-1][1])
    diff = diff_pixels(last, replay_last)
    if diff:
        case.save("last-replay", replay_last)
        case.save("last-diff", diff_image(last, replay_last))
    case.check(not diff, f"the replay's last frame ({os.path.basename(held[-1][1])}) differs "
                         f"from the window's in {len(diff)} pixels; pictures in {case.work}")


def case_record(args):
    """A game played under quorvalent-record, replayed from what it wrote
    (play_then_break_off_paused). The replay must give the same status,
    tennis.dat, console and last frame (the one Pause held)."""
    case = Case(args)
    keys_path = os.path.join(case.work, "recorded.keys")
    # An old script in the way: --force puts the new one in its place once
    # the recording has begun.
    with open(keys_path, "w", encoding="utf-8") as f:
        f.write("# an old script\n0 Ctrl+Q\n")
    audio = new_audio(case)
    with XServer() as x:
        game = Game(args.record, case.rundir, xserver=x, audio_file=case.audio_path,
                    args=["--force", keys_path])
        try:
            line, last, status = play_then_break_off_paused(game, audio, case.rules)
        finally:
            game.stop()
    case.save("last-window", last)
    seed = recorded_seed(case, keys_path)
    out, frames = case.replays.file("recorded", keys_path, seed)
    check_replay_as_played(case, game, status, line, last, out, frames)
    case.finish()


def case_window_keys(args):
    """PrintScreen saves the logo as quorvalent-0001.png, the replay's logo
    pixel for pixel; Alt+Enter makes the window the whole screen and back;
    the closed window then ends the run with status 255."""
    case = Case(args)
    _, frames = case.replay("straight-out", REPLAY_STRAIGHT_OUT)
    logo = frame_between(frames, *TitleScript().logo_ms, "the logo")
    with XServer() as x:
        game = run_game(case, x)
        try:
            game.wait_window()
            case.wait_screen(game, logo, "logo", 30)
            picture = os.path.join(case.rundir, "quorvalent-0001.png")
            game.key("Print")
            wait_for(lambda: os.path.exists(picture) and os.path.getsize(picture) > 0, 20,
                     "quorvalent-0001.png")
            # Written whole before the game reads the next key: read it after one.
            game.key("alt+Return")
            wait_for(lambda: game.geometry() == (1024, 768), 20, "a fullscreen window")
            log("Alt+Enter: the window covers the screen")
            game.key("alt+Return")
            wait_for(lambda: game.geometry() == WINDOW_1X, 20, "the window at 1x again")
            log("Alt+Enter again: the window at 1x")
            case.wait_screen(game, logo, "logo after fullscreen", 20)
            game.close_window()
            status = game.wait_exit(30)
        finally:
            game.stop()
    saved = read_png(picture)
    case.check((saved.width, saved.height, saved.rgb) == (logo.width, logo.height, logo.rgb),
               "quorvalent-0001.png is not the replay's logo")
    case.check(status == 255, f"exit status {status}, expected 255 for the closed window; "
                              f"stderr: {game.stderr()[-600:]!r}")
    case.finish()


CASES = {
    "window-keys": case_window_keys,
    "play": case_play,
    "no-display": case_no_display,
    "ctrl-pause": lambda args: break_case(args, "ctrl+Pause"),
    "close-window": lambda args: break_case(args, "close"),
    "record": case_record,
}


def main():
    def add(parser):
        # Wine hands Ctrl+Pause on as Ctrl+NumLock; Ctrl+ScrollLock is Break too.
        parser.add_argument("--break-key", default="ctrl+Pause",
                            help="the keys that are Ctrl+Break (ctrl+Pause unless given)")

    def check(args, parser):
        if args.case == "record" and not args.record:
            parser.error("the record case needs --record")

    harness.cases_main(CASES, __doc__, ("tennis", "replay"), ("record", "run_with"), add=add,
                       check=check)


if __name__ == "__main__":
    main()
