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

import argparse
import json
import os
import re

import harness
from harness import Failure, log, wait_for
from harness.images import GREEN, diff_image, diff_pixels, read_png
from harness.replay import frame_at, frame_between
from harness.sound import AudioFile
from harness.tennis import (FRAME_S, HIT_TONE_HZ, HIT_TONE_MS, NAME1, NAME2, POINT_TONE_HZ,
                            POINT_TONE_MS, SERVE_TO_FAR_LINE_FRAMES, TitleScript, ball_in_flight,
                            serving_side)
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

    def replay(self, name, script, seed=1):
        return self.replays.script(name, script, seed)

    def save(self, name, image):
        path = self.path(name + ".png")
        harness.images.write_png(path, image)
        return path

    def wait_screen(self, game, expected, what, timeout_s):
        game.wait_screen(expected, what, timeout_s, self.work)


def two_player_first_frames(case):
    """The replay's first two-player frame for each side that can serve, by
    trying seeds until the draw has come out both ways."""
    frames = {}
    for seed in range(1, 40):
        out, shots = case.replay(f"to-two-player-game-{seed}", REPLAY_TO_TWO_PLAYER_GAME, seed)
        with open(os.path.join(out, "trace.jsonl"), encoding="utf-8") as f:
            draws = [json.loads(line) for line in f if '"randomBelow"' in line]
        draw = [d["value"] for d in draws if d["n"] == 2]
        if draw not in ([0], [1]):
            raise Failure(f"replay seed {seed}: expected one draw for the serve, got {draw}")
        side = "top" if draw == [0] else "bottom"
        if side not in frames:
            frames[side] = frame_at(shots, TWO_PLAYER_FIRST_FRAME_MS,
                                    "the two-player game's first frame")
        if len(frames) == 2:
            return frames
    raise Failure("the serve's draw came out the same way for 39 seeds")


def two_player_point(case, game, audio, first_frames=None):
    """Starts a two-player game, serves with the side the draw chose, and waits
    until the ball is past the far line and the point tone has sounded. With
    first_frames (per serving side) the first frame is compared pixel for pixel.
    Returns the log line and the winner's name."""
    game.key("2")

    def serve_side():
        shot = game.screenshot()
        if first_frames:
            return next((s for s, f in first_frames.items() if f.rgb == shot.rgb), None)
        return serving_side(shot)

    try:
        side = wait_for(serve_side, 20, "the two-player court with the ball at a serve position",
                        interval_s=0.01)
    except Failure:
        if first_frames:  # say how it differs from the nearer of the two
            shot = game.screenshot()
            expected = min(first_frames.values(),
                           key=lambda f: len(diff_pixels(shot, f)))
            case.wait_screen(game, expected, "two-player game first frame", 0)
        raise
    log(f"two-player game: the {side} player serves" +
        (", first frame pixel for pixel" if first_frames else ""))
    # The menu's "2" moved the bottom racket in the first frame; this key is read
    # in a later one.
    tones_before = len(audio.update())
    game.key("Tab" if side == "top" else "Return")

    def point_tone():
        tones = audio.update()[tones_before:]
        return any(t.freq_hz > POINT_TONE_HZ * 0.8 for t in tones)

    wait_for(point_tone, SERVE_TO_FAR_LINE_FRAMES * FRAME_S + 30, "the point tone",
             interval_s=0.25)
    log("point tone heard")
    # Bottom serve flies up past player 2: player 1's point, and the reverse.
    if side == "bottom":
        return f"Выиграл {NAME1} со счётом 0 | 1", NAME1
    return f"Выиграл {NAME2} со счётом 1 | 0", NAME2


def check_tone(case, tone, freq_hz, duration_ms, tolerance_ms, what):
    case.check(abs(tone.freq_hz - freq_hz) <= freq_hz * 0.03,
               f"{what}: {tone.freq_hz:.1f} Hz, expected {freq_hz} Hz")
    # Fails when even the shortest or the longest it can have been (the
    # measure is as fine as the moments the speaker's buffers were seen
    # written: a few milliseconds, more on a loaded machine) is out of bounds.
    # Late, too, by as long as the game waited for a core meanwhile: a
    # loaded machine's, not the game's.
    shortest, longest = (s * 1000 for s in tone.duration_range_s)
    kept_off_ms = tone.kept_off_s * 1000
    case.check(longest >= duration_ms - tolerance_ms and
               shortest <= duration_ms + tolerance_ms + kept_off_ms,
               f"{what}: lasted {tone.duration_s * 1000:.0f} ms ({shortest:.0f} to "
               f"{longest:.0f}), expected {duration_ms} ms; the game waited "
               f"{kept_off_ms:.0f} ms for a core meanwhile")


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


def case_play(args):
    """Names (one Cyrillic), the menu, a wall game with the ball served and
    returned, Escape, a training game's first frame, Escape, a two-player game
    to a point, Escape, Ctrl+Q."""
    case = Case(args)
    _, frames = case.replay("to-training", REPLAY_TO_TRAINING)
    screens = {
        "logo": frame_between(frames, *TITLES.logo_ms, "the logo"),
        "welcome": frame_between(frames, *TITLES.welcome_ms, "the welcome screen"),
        "prompt1": frame_between(frames, *TITLES.prompt_ms[0], "the first name prompt"),
        "echo1": [frame_between(frames, *span, f"the echo of {NAME1[:i + 1]}")
                  for i, span in enumerate(TITLES.echo_ms[0])],
        "prompt2": frame_between(frames, *TITLES.prompt_ms[1], "the second name prompt"),
        "echo2": [frame_between(frames, *span, f"the echo of {NAME2[:i + 1]}")
                  for i, span in enumerate(TITLES.echo_ms[1])],
    }
    menu = frame_between(frames, *MENU_MS, "the menu")
    wall_first = frame_at(frames, WALL_FIRST_FRAME_MS, "the wall game's first frame")
    training_first = frame_at(frames, TRAINING_FIRST_FRAME_MS, "the training game's first frame")
    two_player_first = two_player_first_frames(case)
    credits_dir, _ = case.replay("straight-out", REPLAY_STRAIGHT_OUT)
    with open(os.path.join(credits_dir, "console.txt"), "rb") as f:
        credits = f.read()
    audio = new_audio(case)

    with XServer() as x:
        game = run_game(case, x, audio)
        try:
            enter_names(game, screens, work=case.work)
            case.wait_screen(game, menu, "menu", 20)

            game.key("1")
            case.wait_screen(game, wall_first, "wall game first frame", 20)
            game.key("Return")

            wait_for(lambda: ball_in_flight(game.screenshot()), 6 * FRAME_S + 20,
                     "the returned ball on its way up")
            log("the ball was returned")
            game.key("Escape")
            case.wait_screen(game, menu, "menu after the wall game", 20)

            game.key("3")
            case.wait_screen(game, training_first, "training game first frame", 20)
            game.key("Escape")
            case.wait_screen(game, menu, "menu after the training game", 20)

            line, winner = two_player_point(case, game, audio, two_player_first)
            game.key("Escape")
            case.wait_screen(game, menu, "menu after the two-player game", 20)
            game.key("ctrl+q")
            status = game.wait_exit(30)
        finally:
            game.stop()
    stdout = game.stdout()
    stderr = game.stderr()
    audio.update()
    audio.stop_watching()
    tones = [audio.on_wall_clock(tone) for tone in audio.finder.finish()]
    log(f"speaker: {tones} ({audio.seconds():.1f} s of sound written)")

    case.check(status == 0,
               f"exit status {status}, expected 0; stderr: {stderr.strip()[-600:]!r}")
    with open(os.path.join(case.rundir, "tennis.dat"), "rb") as f:
        log_bytes = f.read()
    expected_log = line.encode("cp866") + b"\r\n"
    case.check(log_bytes == expected_log,
               f"tennis.dat holds {log_bytes!r}, expected {expected_log!r} (CP866)")
    expected_out = ("В последней игре победил " + winner + "\r\n").encode() + credits
    case.check(stdout == expected_out, f"console {stdout!r}, expected {expected_out!r}")
    case.check(b"\r\n" in credits and credits.endswith(b"\r\n"),
               f"closing lines {credits!r} are not ended by CR LF")

    # Two hit beeps (the wall game's return and the serve), then the point tone.
    case.check(len(tones) == 3, f"speaker played {tones}, expected 3 tones")
    if len(tones) == 3:
        check_tone(case, tones[0], HIT_TONE_HZ, HIT_TONE_MS, 20, "the wall game's hit beep")
        check_tone(case, tones[1], HIT_TONE_HZ, HIT_TONE_MS, 20, "the serve's hit beep")
        check_tone(case, tones[2], POINT_TONE_HZ, POINT_TONE_MS, 50, "the point tone")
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


def two_player_game_to_menu(case, game, audio):
    """Both names, a two-player game to its first point and Escape: back at the
    menu with one finished game; returns its line of tennis.dat and its winner."""
    enter_names(game)
    game.wait_menu()
    line, winner = two_player_point(case, game, audio)
    game.key("Escape")
    game.wait_menu()
    return line, winner


def start_wall_game(game):
    game.key("1")
    wait_for(lambda: game.screenshot().pixel(200, 100) == GREEN, 20, "the wall game")


def break_case(args, how):
    """A completed two-player game, then the run is broken off: the game's line
    must already be in tennis.dat."""
    case = Case(args)
    audio = new_audio(case)
    with XServer() as x:
        game = run_game(case, x)
        try:
            line, _ = two_player_game_to_menu(case, game, audio)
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


def case_record(args):
    """A game played under quorvalent-record, replayed from what it wrote:
    a two-player game to a point, Escape, a wall game with the ball
    returned, Pause, Ctrl+Break. The replay must give the same status,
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
            line, _ = two_player_game_to_menu(case, game, audio)
            start_wall_game(game)
            game.key("Return")
            wait_for(lambda: ball_in_flight(game.screenshot()), 6 * FRAME_S + 20,
                     "the returned ball on its way up")
            game.key("Pause")
            last = game.wait_still()
            log("the game holds still after Pause")
            game.key("ctrl+Pause")
            status = game.wait_exit(30)
        finally:
            game.stop()
    case.save("last-window", last)
    with open(keys_path, encoding="utf-8") as f:
        recorded = f.read()
    seeds = re.findall(r"^# seed: (\d+)$", recorded, re.M)
    case.check(len(seeds) == 1, f"the script names {len(seeds)} seeds, expected 1")
    left = [n for n in os.listdir(case.work) if ".recording-" in n]
    case.check("an old script" not in recorded and not left,
               f"the old script was not replaced, or its replacement is left beside it: {left}")
    if case.problems:
        case.finish()
    out, frames = case.replays.file("recorded", keys_path, int(seeds[0]))
    with open(os.path.join(out, "console.txt"), "rb") as f:
        replay_console = f.read()
    with open(os.path.join(out, "tennis.dat"), "rb") as f:
        replay_log = f.read()
    with open(os.path.join(case.rundir, "tennis.dat"), "rb") as f:
        log_bytes = f.read()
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
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--record", help="quorvalent-record, for the record case")
    parser.add_argument("--work", required=True)
    parser.add_argument("--run-with", help="a program that runs the game (scripts/wine-run)")
    # Wine hands Ctrl+Pause on as Ctrl+NumLock; Ctrl+ScrollLock is Break too.
    parser.add_argument("--break-key", default="ctrl+Pause",
                        help="the keys that are Ctrl+Break (ctrl+Pause unless given)")
    args = parser.parse_args()
    args.tennis, args.replay = os.path.abspath(args.tennis), os.path.abspath(args.replay)
    args.run_with = args.run_with and os.path.abspath(args.run_with)
    if args.case == "record" and not args.record:
        parser.error("the record case needs --record")
    args.record = args.record and os.path.abspath(args.record)
    harness.main(args.case, lambda: CASES[args.case](args))


if __name__ == "__main__":
    main()
