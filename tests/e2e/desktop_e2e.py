#!/usr/bin/env python3
"""End-to-end tests of what the game's options and the desktop add around the
game, in a real (virtual) window:

    desktop_e2e.py CASE --tennis BIN --replay BIN --work DIR

closing-screen: without --closing-screen the game leaves at once after
  Ctrl+Q; with it, the closing lines are drawn on the PC's text screen in the
  window (80x25 cells of the 8x16 console font, light grey on black) until a
  key, a click or the window's close, and the exit status is still 0.
speed: at --speed 4 a frame lasts 125 ms and the point tone 250 ms, on the
  speaker's own timing; the rules are the same (the same log line).
window: the window's class is the desktop entry's StartupWMClass, and its
  icon is the desktop icon's 64x64 picture.
"""

import argparse
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import run_e2e  # noqa: E402
from harness import Failure, log  # noqa: E402
from harness.console import text_screen  # noqa: E402
from harness.images import PALETTE, read_png  # noqa: E402
from harness.tennis import NAME1, NAME2, SERVE_KEY  # noqa: E402
from harness.x11 import Game, XServer, enter_names  # noqa: E402
from run_e2e import Case, check_tone, new_audio  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CREDITS = ["Quorvalent Tennis", "Thanks for playing!"]
SPEED = 4
# What a frame may take beyond its share of the virtual time, on the wall clock.
LATE_PER_FRAME_MS = 15


def names_then_quit(game):
    enter_names(game)
    game.wait_menu()
    game.key("ctrl+q")


def case_closing_screen(args):
    case = Case(args)
    expected_out = "".join(line + "\r\n" for line in CREDITS).encode()
    with XServer() as x:
        # Without the option: the lines go to standard output, the game ends at once.
        game = run_e2e.run_game(case, x)
        try:
            names_then_quit(game)
            status = game.wait_exit(10)
        finally:
            game.stop()
        case.check(status == 0, f"without the option: exit status {status}, expected 0")
        case.check(game.stdout() == expected_out,
                   f"without the option: console {game.stdout()!r}, expected {expected_out!r}")

        # With it, after a point: the winner's line and the credits stay, until a key.
        audio = new_audio(case)
        game = Game(args.tennis, case.rundir, xserver=x, audio_file=case.audio_path,
                            args=["--closing-screen", "--speed", str(SPEED)])
        try:
            line, winner = run_e2e.two_player_game_to_menu(case, game, audio)
            game.key("ctrl+q")
            lines = ["В последней игре победил " + winner] + CREDITS
            case.wait_screen(game, text_screen(lines), "closing screen", 20)
            case.save("closing-screen", game.screenshot())
            case.check(game.alive(), "the game ended before the closing screen was dismissed")
            game.key("space")
            status = game.wait_exit(10)
        finally:
            game.stop()
        case.check(status == 0, f"closing screen left with a key: exit status {status}, "
                                f"expected 0; stderr: {game.stderr().strip()[-600:]!r}")
        expected = "".join(line + "\r\n" for line in lines).encode()
        case.check(game.stdout() == expected,
                   f"with the option: console {game.stdout()!r}, expected {expected!r}")
        with open(os.path.join(case.rundir, "tennis.dat"), "rb") as f:
            log_bytes = f.read()
        case.check(log_bytes == line.encode("cp866") + b"\r\n",
                   f"tennis.dat holds {log_bytes!r}, expected {line!r}")

        # A click, and the window's close button, dismiss it as well.
        for how in ("click", "close"):
            game = Game(args.tennis, case.rundir, xserver=x, args=["--closing-screen"])
            try:
                names_then_quit(game)
                case.wait_screen(game, text_screen(CREDITS), f"closing screen ({how})", 20)
                if how == "click":
                    window = game.wait_window()
                    game.xdotool("mousemove", "--window", str(window), "320", "240", "click", "1")
                else:
                    game.close_window()
                status = game.wait_exit(10)
            finally:
                game.stop()
            case.check(status == 0, f"closing screen left with a {how}: exit status {status}, "
                                    f"expected 0")
    case.finish()


# --- the pace -----------------------------------------------------------------


def serve_replays(case):
    """For each side that can serve: the virtual time from the serve's beep to
    the point tone in the replay of the same serve, and the delays between."""
    def calls(name, script, seed):
        out, _ = case.replay(name, script, seed)
        with open(os.path.join(out, "trace.jsonl"), encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    start = f'0 Space\n0 Enter\n0 "{NAME1}" Enter\n0 "{NAME2}" Enter\n0 "2"\n'
    found = {}
    for seed in range(1, 40):
        draw = [c["value"] for c in calls(f"draw-{seed}", start + "1000 Esc\n2000 Ctrl+Q\n", seed)
                if c.get("call") == "randomBelow" and c["n"] == 2]
        side = "top" if draw == [0] else "bottom"
        if side in found:
            continue
        hit = SERVE_KEY[side]
        trace = calls(f"serve-{side}", start + f"1000 {hit}\n60000 Esc\n61000 Ctrl+Q\n", seed)
        tones = [c for c in trace if c.get("call") == "tone"]
        beep, point = tones[0], next(c for c in tones if c["hz"] == 5000)
        delays = [c for c in trace if c.get("call") == "delayMs" and beep["t"] <= c["t"] < point["t"]]
        found[side] = (point["t"] - beep["t"], len(delays))
        if len(found) == 2:
            return found
    raise Failure("the serve's draw came out the same way for 39 seeds")


def case_speed(args):
    case = Case(args)
    serves = serve_replays(case)
    audio = new_audio(case)
    with XServer() as x:
        game = Game(args.tennis, case.rundir, xserver=x, audio_file=case.audio_path,
                            args=["--speed", str(SPEED)])
        audio.watch_process(game.proc.pid)
        try:
            line, winner = run_e2e.two_player_game_to_menu(case, game, audio)
            game.key("ctrl+q")
            status = game.wait_exit(10)
        finally:
            game.stop()
    audio.update()
    audio.stop_watching()
    tones = audio.finder.finish()
    log(f"speaker: {[audio.on_wall_clock(t) for t in tones]}")
    case.check(status == 0, f"exit status {status}, expected 0")
    with open(os.path.join(case.rundir, "tennis.dat"), "rb") as f:
        log_bytes = f.read()
    case.check(log_bytes == line.encode("cp866") + b"\r\n",
               f"tennis.dat holds {log_bytes!r}, expected {line!r}: the rules are the same")
    if len(tones) != 2:
        raise Failure(f"the speaker played {tones}, expected the serve's beep and the point tone")
    beep, point = tones
    # As loose as the window tests allow the point tone at speed 1: a loaded
    # machine makes a wait late by the same few tens of milliseconds at any speed.
    check_tone(case, audio.on_wall_clock(point), 5000, 1000 // SPEED, 50, "the point tone")
    check_tone(case, audio.on_wall_clock(beep), 100, 100 // SPEED, 20, "the serve's beep")
    # From the beep to the point tone: the replay's virtual time, at 1/4 of it.
    side = "bottom" if winner == NAME1 else "top"
    virtual_ms, delays = serves[side]
    beep_after, beep_by = audio.written_between(beep.start_s)
    point_after, point_by = audio.written_between(point.start_s)
    shortest, longest = (point_after - beep_by) * 1000, (point_by - beep_after) * 1000
    expected = virtual_ms / SPEED
    frame_ms = (shortest + longest) / 2 / (virtual_ms / 500)
    log(f"beep to point tone: {shortest:.0f} to {longest:.0f} ms over {delays} delays, "
        f"expected {expected:.0f} ms; {frame_ms:.1f} ms a frame")
    # Never early. Late by what each frame's drawing and presenting add to its
    # hold (nothing on the virtual clock): a few ms a frame on a loaded
    # machine, far from the 42 ms a frame more that speed 3 would take; and
    # by as long as the game waited for a core meanwhile.
    kept_off_ms = audio.kept_off_between(beep_after, point_by) * 1000
    late_ms = LATE_PER_FRAME_MS * delays + kept_off_ms
    case.check(longest >= expected and shortest <= expected + late_ms,
               f"beep to point tone took {shortest:.0f} to {longest:.0f} ms, expected "
               f"{expected:.0f} ms ({virtual_ms} ms at speed 1) + up to {late_ms:.0f} ms late "
               f"(of which {kept_off_ms:.0f} ms waiting for a core)")
    case.finish()


# --- the window's name and icon -------------------------------------------------


def desktop_entry_class():
    path = os.path.join(SOURCE_DIR, "packaging", "org.quorvalent.Tennis.desktop.in")
    with open(path, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    return entry.get("StartupWMClass")


def case_window(args):
    case = Case(args)
    wm_class = desktop_entry_class()
    case.check(wm_class, "the desktop entry names no StartupWMClass")
    icon_png = os.path.join(os.path.dirname(os.path.dirname(args.tennis)), "packaging", "icons",
                            "64x64", "apps", "org.quorvalent.Tennis.png")
    with XServer() as x:
        game = run_e2e.run_game(case, x)
        try:
            window = game.wait_window()
            props = subprocess.run(["xprop", "-display", x.display, "-id", str(window),
                                    "-notype", "WM_CLASS", "32c", "_NET_WM_ICON"],
                                   capture_output=True, text=True, timeout=30).stdout
        finally:
            game.stop()
    values = dict(line.split(" = ", 1) for line in props.splitlines() if " = " in line)
    got_class = values.get("WM_CLASS", "")
    case.check(got_class == f'"{wm_class}", "{wm_class}"',
               f"the window's WM_CLASS is {got_class!r}, expected {wm_class!r} twice")
    icon = [int(v) for v in values.get("_NET_WM_ICON", "").split(",") if v.strip()]
    case.check(icon[:2] == [64, 64], f"the window's icon is {icon[:2]}, expected 64x64")
    if icon[:2] == [64, 64] and os.path.exists(icon_png):
        drawn = read_png(icon_png)
        see_through = PALETTE[5]  # the icons' stand-in for "no pixel"
        differ = 0
        for i, argb in enumerate(icon[2:]):
            shown = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255) if argb >> 24 \
                else see_through
            differ += shown != drawn.pixel(i % 64, i // 64)
        case.check(differ == 0 and any(a >> 24 == 0 for a in icon[2:]),
                   f"the window's icon differs from {icon_png} in {differ} pixels "
                   f"(or has no see-through edge)")
    elif not os.path.exists(icon_png):
        case.check(False, f"no desktop icon at {icon_png} to compare with")
    case.finish()


CASES = {"closing-screen": case_closing_screen, "speed": case_speed, "window": case_window}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.tennis, args.replay = os.path.abspath(args.tennis), os.path.abspath(args.replay)
    args.record = None

    def body():
        harness.require_tools(*harness.x11.TOOLS, "xprop")
        CASES[args.case](args)

    harness.main(args.case, body)


if __name__ == "__main__":
    main()
