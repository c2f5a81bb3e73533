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
strip: beside the picture, the strip shows each screen's keys (the windows
  are left as strip-*.png to look at); the picture beside it is the replay's
  and PrintScreen saves the picture alone.
pace-kept: the pace picked in the strip counts at once (the serve's beep
  lasts 25 ms, not 100), is kept in the settings file and is the pace of the
  next start; --speed beats the file without writing it.
sound-off: sound off in the strip silences the serve's beep, also at the next
  start, until it is on again.
window-kept: the window's scale and fullscreen picked in the strip take effect
  and are the next start's.
strip-hidden: Alt+/ hides the strip (the window shrinks to the picture); the
  next start opens without it; a click brings it back.
settings-trouble: a settings file that is not the game's, and one that
  cannot be written: one line each on standard error, and the game plays.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import run_e2e  # noqa: E402
from harness import Failure, log, wait_for  # noqa: E402
from harness.console import text_screen  # noqa: E402
from harness.images import PALETTE, read_png  # noqa: E402
from harness.play import check_tone, start_wall_game, two_player_game_to_menu  # noqa: E402
from harness.replay import frame_between  # noqa: E402
from harness.sound import AudioFile  # noqa: E402
from harness.tennis import NAME1, NAME2, TitleScript  # noqa: E402
from harness.x11 import (STRIP_CHOICES_COLUMN, STRIP_FULLSCREEN_ROW, STRIP_HIDE_ROW,  # noqa: E402
                         STRIP_PACE_ROW, STRIP_SCALE_ROW, STRIP_SOUND_ROW, WINDOW_1X, Game,
                         XServer, enter_names, picture_rect)
from run_e2e import Case, new_audio  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CREDITS = ["Quorvalent Tennis", "Thanks for playing!"]
SPEED = 4
# What a frame may take beyond its share of the virtual time, on the wall clock.
LATE_PER_FRAME_MS = 15


def names_then_quit(game):
    enter_names(game)
    game.wait_menu()
    game.key("ctrl+q")


def quit_without_the_option(case, x):
    """Without --closing-screen the lines go to standard output, and the
    game ends at once after Ctrl+Q."""
    expected_out = "".join(line + "\r\n" for line in CREDITS).encode()
    game = run_e2e.run_game(case, x)
    try:
        names_then_quit(game)
        status = game.wait_exit(10)
    finally:
        game.stop()
    case.check(status == 0, f"without the option: exit status {status}, expected 0")
    case.check(game.stdout() == expected_out,
               f"without the option: console {game.stdout()!r}, expected {expected_out!r}")


def quit_to_the_closing_screen(case, x):
    """With it, after a point: the winner's line and the credits stay on the
    text screen until a key; status 0, the same lines on standard output."""
    audio = new_audio(case)
    game = Game(case.args.tennis, case.rundir, xserver=x, audio_file=case.audio_path,
                args=["--closing-screen", "--speed", str(SPEED)])
    try:
        line, winner = two_player_game_to_menu(game, audio, case.rules)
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
    log_bytes = harness.read_bytes(os.path.join(case.rundir, "tennis.dat"))
    case.check(log_bytes == line.encode("cp866") + b"\r\n",
               f"tennis.dat holds {log_bytes!r}, expected {line!r}")


def dismiss_the_closing_screen(case, x, how):
    """A click, or the window's close button, dismisses it as well."""
    game = Game(case.args.tennis, case.rundir, xserver=x, args=["--closing-screen"])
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


def case_closing_screen(args):
    case = Case(args)
    with XServer() as x:
        quit_without_the_option(case, x)
        quit_to_the_closing_screen(case, x)
        for how in ("click", "close"):
            dismiss_the_closing_screen(case, x, how)
    case.finish()


# --- the pace -----------------------------------------------------------------


def point_at_speed(case, audio):
    """Names, a two-player point and Ctrl+Q at --speed SPEED: the log line,
    the winner, the exit status and the tones heard."""
    with XServer() as x:
        game = Game(case.args.tennis, case.rundir, xserver=x, audio_file=case.audio_path,
                    args=["--speed", str(SPEED)])
        audio.watch_process(game.proc.pid)
        try:
            line, winner = two_player_game_to_menu(game, audio, case.rules)
            game.key("ctrl+q")
            status = game.wait_exit(10)
        finally:
            game.stop()
    audio.update()
    audio.stop_watching()
    tones = audio.finder.finish()
    log(f"speaker: {[audio.on_wall_clock(t) for t in tones]}")
    return line, winner, status, tones


def check_beep_to_point(case, audio, beep, point, side):
    """From the beep to the point tone: the replay's virtual time, at
    1/SPEED of it."""
    rules = case.rules
    virtual_ms, delays = rules.serves[side].to_point_ms, rules.serves[side].delays
    beep_after, beep_by = audio.written_between(beep.start_s)
    point_after, point_by = audio.written_between(point.start_s)
    shortest, longest = (point_after - beep_by) * 1000, (point_by - beep_after) * 1000
    expected = virtual_ms / SPEED
    frame_ms = (shortest + longest) / 2 / (virtual_ms / rules.frame_ms)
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


def case_speed(args):
    case = Case(args)
    audio = new_audio(case)
    line, winner, status, tones = point_at_speed(case, audio)
    case.check(status == 0, f"exit status {status}, expected 0")
    log_bytes = harness.read_bytes(os.path.join(case.rundir, "tennis.dat"))
    case.check(log_bytes == line.encode("cp866") + b"\r\n",
               f"tennis.dat holds {log_bytes!r}, expected {line!r}: the rules are the same")
    if len(tones) != 2:
        raise Failure(f"the speaker played {tones}, expected the serve's beep and the point tone")
    beep, point = tones
    # As loose as the window tests allow the point tone at speed 1: a loaded
    # machine makes a wait late by the same few tens of milliseconds at any speed.
    check_tone(case, audio.on_wall_clock(point), case.rules.point_tone, 50, "the point tone",
               speed=SPEED)
    check_tone(case, audio.on_wall_clock(beep), case.rules.hit_tone, 20, "the serve's beep",
               speed=SPEED)
    check_beep_to_point(case, audio, beep, point, "bottom" if winner == NAME1 else "top")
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


# --- the strip beside the picture and the settings it keeps ---------------------


def strip_of(shot):
    """The strip's part of a window's pixels."""
    x, y, w, h = picture_rect(shot.width, shot.height)
    return shot.crop(x + w, y, shot.width - x - w, h)


def lit(image):
    return sum(1 for i in range(0, len(image.rgb), 3) if image.rgb[i:i + 3] != b"\0\0\0")


class StripLooks:
    """The strip beside each screen, by kind, as the window showed it (each
    window left as strip-KIND.png to look at)."""

    def __init__(self, case, game):
        self.case, self.game, self.strips = case, game, {}

    def look(self, kind, changed_from=None):
        """Once the strip differs from the one beside changed_from (a kind)."""
        if changed_from:
            wait_for(lambda: strip_of(self.game.window_shot()).rgb !=
                     self.strips[changed_from].rgb, 20, f"the keys beside the {kind} screen")
        shot = self.game.window_shot()
        self.case.save(f"strip-{kind}", shot)
        self.case.check((shot.width, shot.height) == WINDOW_1X,
                        f"{kind}: the window is {shot.width}x{shot.height}, not {WINDOW_1X}")
        self.strips[kind] = strip_of(shot)


def print_the_logo(case, game):
    """PrintScreen with the strip shown; the picture it saves."""
    picture = os.path.join(case.rundir, "quorvalent-0001.png")
    game.key("Print")
    wait_for(lambda: os.path.exists(picture) and os.path.getsize(picture) > 0, 20,
             "quorvalent-0001.png")
    return picture


def names_beside_the_strip(game, logo, looks):
    """Past the logo and the welcome screen to the first prompt, then both
    names to the menu, a look at the strip at each."""
    game.key("space")
    game.wait_changed(logo, "the welcome screen")
    before = game.screenshot()
    game.key("Return")
    game.wait_changed(before, "the first name's prompt")
    looks.look("names", changed_from="title")
    for name in (NAME1, NAME2):
        game.type_text(name)
        before = game.screenshot()
        game.key("Return")
        game.wait_changed(before, f"Enter after {name}")
    game.wait_menu()
    looks.look("menu", changed_from="names")


def each_game_beside_the_strip(game, looks):
    for key, kind in (("1", "wall"), ("2", "two"), ("3", "training")):
        game.key(key)
        wait_for(lambda: game.screenshot().pixel(200, 100) == harness.images.GREEN, 20,
                 f"the {kind} game")
        looks.look(kind, changed_from="menu")
        game.key("Escape")
        game.wait_menu()


def check_strips(case, strips):
    """Each screen's strip lit, and each unlike every other."""
    kinds = sorted(strips)
    for kind in kinds:
        case.check(lit(strips[kind]) > 2000, f"the strip beside the {kind} screen is empty")
    for i, one in enumerate(kinds):
        for other in kinds[i + 1:]:
            case.check(strips[one].rgb != strips[other].rgb,
                       f"the strip shows the same beside the {one} and the {other} screens")


def case_strip(args):
    case = Case(args)
    _, frames = case.replay("straight-out", run_e2e.REPLAY_STRAIGHT_OUT)
    logo = frame_between(frames, *TitleScript().logo_ms, "the logo")
    with XServer() as x:
        game = run_e2e.run_game(case, x)
        looks = StripLooks(case, game)
        try:
            game.wait_window()
            case.wait_screen(game, logo, "the replay's logo beside the strip", 30)
            looks.look("title")
            picture = print_the_logo(case, game)
            names_beside_the_strip(game, logo, looks)
            each_game_beside_the_strip(game, looks)
            game.key("ctrl+q")
            status = game.wait_exit(10)
        finally:
            game.stop()
    case.check(status == 0, f"exit status {status}, expected 0")
    saved = read_png(picture)
    case.check((saved.width, saved.height, saved.rgb) == (logo.width, logo.height, logo.rgb),
               "PrintScreen with the strip shown saved other than the replay's logo")
    check_strips(case, looks.strips)
    case.finish()


def settings_file(game):
    return os.path.join(game.config_dir, "quorvalent-tennis", "settings.ini")


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def pick(game, column, row, line):
    """Clicks a setting in the strip; waits until the settings file has it."""
    game.click_strip(column, row)
    wait_for(lambda: os.path.exists(settings_file(game)) and
             line + "\n" in read_text(settings_file(game)), 20, f"{line} in the settings file")


def serve(game, audio, beep=True):
    """A wall game's serve, returned at once with the hit's beep (100 ms at
    speed 1), and Escape back to the menu. Without a beep to wait for, the
    ball's next two frames: a beep would have sounded before them."""
    start_wall_game(game)
    before = game.screenshot()
    game.key("Return")
    if beep:
        wait_for(lambda: audio.update(), 20, "the serve's beep")
    else:
        game.wait_changed(before, "the served ball's first frame")
        game.wait_changed(game.screenshot(), "its second frame")
        heard = audio.update()
        if heard:
            raise Failure(f"the speaker played {heard} with the sound off")
    game.key("Escape")
    game.wait_menu()


def serve_beep(case, x, number, args=(), pick_speed=None):
    """One run: the names, a wall game's serve (returned at once, with the
    hit's beep of 100 ms at speed 1), Escape and Ctrl+Q; the beep. With
    pick_speed, that pace is clicked in the strip at the menu first."""
    path = case.path(f"speaker-{number}.raw")
    audio = AudioFile(path)
    game = Game(args_tennis(case), case.rundir, xserver=x, audio_file=path, args=args)
    audio.watch_process(game.proc.pid)
    try:
        enter_names(game)
        game.wait_menu()
        if pick_speed:
            pick(game, STRIP_CHOICES_COLUMN + 2 * (pick_speed - 1), STRIP_PACE_ROW,
                 f"speed={pick_speed}")
        serve(game, audio)
        game.key("ctrl+q")
        status = game.wait_exit(10)
    finally:
        game.stop()
    audio.update()
    audio.stop_watching()
    tones = audio.finder.finish()
    case.check(status == 0, f"run {number}: exit status {status}, expected 0")
    if not tones:
        raise Failure(f"run {number}: no beep heard")
    return audio.on_wall_clock(tones[0]), game


def args_tennis(case):
    return case.args.tennis


def case_pace_kept(args):
    case = Case(args)
    with XServer() as x:
        beep, game = serve_beep(case, x, 1, pick_speed=SPEED)
        hit = case.rules.hit_tone
        check_tone(case, beep, hit, 20, "the beep after picking the pace", speed=SPEED)
        path = settings_file(game)
        kept = read_text(path)
        case.check(f"speed={SPEED}\n" in kept, f"the settings file holds {kept!r}")
        beep, _ = serve_beep(case, x, 2)
        check_tone(case, beep, hit, 20, "the beep at the next start", speed=SPEED)
        beep, game = serve_beep(case, x, 3, args=["--speed", "1"])
        check_tone(case, beep, hit, 20, "the beep with --speed 1 over the file's pace")
        case.check(read_text(path) == kept, "--speed changed the settings file")
        case.check("settings" not in game.stderr(), f"stderr: {game.stderr()!r}")
    case.finish()


def case_sound_off(args):
    case = Case(args)
    with XServer() as x:
        for number in (1, 2):
            path = case.path(f"speaker-{number}.raw")
            audio = AudioFile(path)
            game = Game(args.tennis, case.rundir, xserver=x, audio_file=path)
            audio.watch_process(game.proc.pid)
            try:
                enter_names(game)
                game.wait_menu()
                if number == 1:
                    pick(game, STRIP_CHOICES_COLUMN + 3, STRIP_SOUND_ROW, "sound=off")
                # Silent now, and at the next start; heard again once it is on.
                serve(game, audio, beep=False)
                if number == 2:
                    pick(game, STRIP_CHOICES_COLUMN, STRIP_SOUND_ROW, "sound=on")
                    serve(game, audio)
                game.key("ctrl+q")
                status = game.wait_exit(10)
            finally:
                game.stop()
                audio.stop_watching()
            case.check(status == 0, f"run {number}: exit status {status}, expected 0")
        tones = audio.finder.finish()
        case.check(len(tones) == 1, f"with the sound on again: {tones}, expected the beep")
    case.finish()


def case_window_kept(args):
    case = Case(args)
    display = (2600, 1100)  # room for 2x with the strip at 2x beside it
    fit, at_1x = (2048, 960), WINDOW_1X
    with XServer(*display) as x:
        game = Game(args.tennis, case.rundir, xserver=x)
        try:
            game.wait_picture()
            case.check(game.geometry() == fit, f"the window is {game.geometry()}, not {fit}")
            pick(game, STRIP_CHOICES_COLUMN, STRIP_SCALE_ROW, "scale=1")  # "1x"
            wait_for(lambda: game.geometry() == at_1x, 20, f"the window at 1x, {at_1x}")
            pick(game, STRIP_CHOICES_COLUMN, STRIP_FULLSCREEN_ROW, "fullscreen=on")
            wait_for(lambda: game.geometry() == display, 20, "the window covering the display")
            game.close_window()
            game.wait_exit(10)
        finally:
            game.stop()
        # The next start: fullscreen, and back from it at 1x, until fit again.
        game = Game(args.tennis, case.rundir, xserver=x)
        try:
            game.wait_picture()
            wait_for(lambda: game.geometry() == display, 20, "a fullscreen start")
            pick(game, STRIP_CHOICES_COLUMN + 3, STRIP_FULLSCREEN_ROW, "fullscreen=off")
            wait_for(lambda: game.geometry() == at_1x, 20, f"the window back at 1x, {at_1x}")
            pick(game, STRIP_CHOICES_COLUMN + 12, STRIP_SCALE_ROW, "scale=fit")  # "fit"
            wait_for(lambda: game.geometry() == fit, 20, f"the window fitting the display, {fit}")
            game.close_window()
            game.wait_exit(10)
        finally:
            game.stop()
        case.check("settings" not in game.stderr(), f"stderr: {game.stderr()!r}")
    case.finish()


def case_strip_hidden(args):
    case = Case(args)
    with XServer() as x:
        game = Game(args.tennis, case.rundir, xserver=x)
        try:
            game.wait_picture()
            case.check(game.geometry() == WINDOW_1X, f"the window is {game.geometry()}")
            # By its keycode: xdotool finds "slash" on another key of the
            # Russian layout, and the game goes by the key.
            game.key("alt+61")
            wait_for(lambda: game.geometry() == (640, 480), 20, "the window without the strip")
            wait_for(lambda: "hints=hidden\n" in read_text(settings_file(game)), 20,
                     "hints=hidden in the settings file")
            game.close_window()
            game.wait_exit(10)
        finally:
            game.stop()
        # The next start: still hidden, until a click anywhere.
        game = Game(args.tennis, case.rundir, xserver=x, strip=False)
        try:
            game.wait_picture()
            shot = game.wait_still()  # the logo drawn whole
            case.check((shot.width, shot.height) == (640, 480) and
                       game.geometry() == (640, 480),
                       f"restarted, the window is {game.geometry()}, not 640x480")
            game.click(320, 240)
            wait_for(lambda: game.geometry() == WINDOW_1X, 20, "the strip back after a click")
            wait_for(lambda: "hints=shown\n" in read_text(settings_file(game)), 20,
                     "hints=shown in the settings file")
            # The click went to the window alone: the logo is still there,
            # drawn again in the wider window.
            game.strip = True
            wait_for(lambda: game.screenshot().rgb == shot.rgb, 20, "the logo beside the strip")
            game.close_window()
            game.wait_exit(10)
        finally:
            game.stop()
        case.check("settings" not in game.stderr(), f"stderr: {game.stderr()!r}")
    case.finish()


def case_settings_trouble(args):
    case = Case(args)
    with XServer() as x:
        config = case.path("config", "quorvalent-tennis")
        os.makedirs(config)
        with open(os.path.join(config, "settings.ini"), "w") as f:
            f.write("speed=fast\n")
        # A folder where the new file would be written.
        os.makedirs(os.path.join(config, "settings.ini.new"))
        game = Game(args.tennis, case.rundir, xserver=x)
        try:
            game.wait_picture()
            case.check(game.geometry() == WINDOW_1X, f"the window is {game.geometry()}")
            wait_for(lambda: "settings" in game.stderr(), 20, "the bad file's line")
            game.click_strip(STRIP_CHOICES_COLUMN + 3, STRIP_SOUND_ROW)  # sound off
            wait_for(lambda: game.stderr().count("settings") >= 2, 20, "the failed write's line")
            game.click_strip(STRIP_CHOICES_COLUMN, STRIP_SOUND_ROW)  # on again
            game.key("space")
            game.wait_still()
            game.click_strip(1, STRIP_HIDE_ROW)
            wait_for(lambda: game.geometry() == (640, 480), 20, "the strip hidden all the same")
            game.close_window()
            status = game.wait_exit(10)
        finally:
            game.stop()
    lines = [line for line in game.stderr().splitlines() if "settings" in line]
    log(f"stderr: {lines}")
    case.check(len(lines) == 2, f"{len(lines)} lines about the settings, expected 2: {lines}")
    case.check(any("not understood" in line and "defaults" in line for line in lines[:1]),
               f"the bad file's line: {lines[:1]}")
    case.check(any("cannot write" in line for line in lines[1:]),
               f"the failed write's line: {lines[1:]}")
    case.check(status == 255, f"exit status {status}, expected 255 for the closed window")
    case.finish()


CASES = {"closing-screen": case_closing_screen, "speed": case_speed, "window": case_window,
         "strip": case_strip, "pace-kept": case_pace_kept, "sound-off": case_sound_off,
         "window-kept": case_window_kept, "strip-hidden": case_strip_hidden,
         "settings-trouble": case_settings_trouble}


def main():
    harness.cases_main(CASES, __doc__, ("tennis", "replay"), tools=(*harness.x11.TOOLS, "xprop"))


if __name__ == "__main__":
    main()
