#!/usr/bin/env python3
"""Holds a touch control and a pad's direction in the page and lets go: the
racket stops within a frame, at speed 1 and at speed 4, however long it was
held.

    run_holds.py --site DIR --replay BIN --work DIR

In Chromium's phone emulation, upright (390x844) at speed 1 and on its side
(844x390) at speed 4: the racket that does not serve is held right or left
for 0.1, 0.5, 1, 2 and 5 s by touch and then let go, once more with a
scripted pad, and the other racket's "away" control is held for 2 s. Every
key the page sent goes into the replay script at the place in the game's
frames where it reached the game, as in run_touch.py; the canvas must then
rest on the replay's picture, and the replay's trace gives where the racket
stood at each frame: after the release it moves by at most one step (the
move of the frame whose delay the release fell in), and held, it moved at
every frame.
"""

import json
import os
import time

from harness import log
from harness.browser import Browser, viewports_test_main
from harness.replay import frame_between
from run_pads import PADS, RIGHT, PadCase
from run_touch import (FRAME_MS, GAME_MS, LOG_PAGE, LOGO_MS, MENU_MS, NAME1, NAME2, PROMPT1_MS,
                       PROMPT2_MS, TITLE_SCRIPT, WELCOME_MS, TouchCase, first_frames,
                       steps_from)

VIEWPORTS = [
    # name, CSS width, height, device pixel ratio, the page's speed
    ("upright", 390, 844, 3, 1),
    ("on-its-side", 844, 390, 3, 4),
]
HOLDS_S = (0.1, 0.5, 1, 2, 5)
STEP_PX = 6
AWAY_S = 2


def trace_delays(out):
    """(virtual time, state) of every delay in the replay's trace."""
    delays = []
    with open(os.path.join(out, "trace.jsonl")) as f:
        for line in f:
            entry = json.loads(line)
            if entry["call"] == "delayMs":
                delays.append((entry["t"], entry["state"]))
    return delays


class HoldCase(PadCase):
    def __init__(self, args, viewport):
        super().__init__(args, viewport[:4])
        self.speed = viewport[4]
        self.title_script = TITLE_SCRIPT  # the names are typed on the phone's keyboard

    tap = TouchCase.tap  # a finger's, not a pad button's


def play(args, site, viewport):
    name, width, height, ratio, speed = viewport
    log(f"--- {name}, {width}x{height}, touch, speed {speed} ---")
    case = HoldCase(args, viewport)
    sides = first_frames(case)
    _, _, frames = next(iter(sides.values()))
    logo, welcome, prompt1, prompt2, menu = (
        frame_between(frames, *span, what) for span, what in (
            (LOGO_MS, "the logo"), (WELCOME_MS, "the welcome screen"),
            (PROMPT1_MS, "the first prompt"), (PROMPT2_MS, "the second prompt"),
            (MENU_MS, "the menu")))

    browser = Browser(case.downloads)
    case.browser, case.driver = browser, browser.driver
    try:
        case.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
        case.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        case.driver.get(site.url + f"index.html?speed={speed}")
        case.wait_screen(logo, "logo", 15)
        case.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})  # pads need it
        case.driver.execute_script(LOG_PAGE + PADS)
        go = case.rect("#tc-go")
        case.wait_screen(welcome, "welcome screen", 5, after=lambda: case.tap_point(*go[:2]))
        case.wait_screen(prompt1, "first name prompt", 5, after=lambda: case.tap("Go on (Space)"))
        case.tap("Player name (up to 7 characters, Enter ends it)")

        def key(key_name, vk):
            for kind in ("rawKeyDown", "keyUp"):
                case.cdp("Input.dispatchKeyEvent", {"type": kind, "key": key_name, "code": "",
                                                    "windowsVirtualKeyCode": vk})

        case.cdp("Input.insertText", {"text": NAME1})
        case.wait_screen(prompt2, "second name prompt", 5, after=lambda: key("Enter", 13))
        case.cdp("Input.insertText", {"text": NAME2 + "x"})
        key("Backspace", 8)

        def enter():
            key("Enter", 13)
            case.driver.execute_script("window.qtLog.length = 0;")

        case.wait_screen(menu, "menu", 5, after=enter)
        order = list(sides)
        case.expect(*(sides[side][1] for side in order))
        case.tap("Two players (2)")
        side = order[case.wait_expected("two-player game first frame", 3)]
        seed = sides[side][0]
        log(f"the {side} player serves")

        mover, field, right, left, stop = (("Top", "racket2X", "f", "s", "q") if side == "bottom"
                                           else ("Bottom", "racket1X", "6", "4", "5"))
        rest = sides[side][1]

        def settle(what, action):
            """Does action, then waits for the replay's resting picture; the
            replay's folder and the script's last key."""
            nonlocal rest
            before = len(case.page_log())
            action()
            sent = case.keys_since(before)
            picture, _ = case.wait_rest(0, what, seed, 3 + len(sent))
            case.check(picture.rgb != rest.rgb, f"{what}: nothing moved on the canvas")
            rest = picture
            lines = case.game_script(0, GAME_MS)
            text, _ = case.script(lines, FRAME_MS * (3 + len(sent) + 40))
            out, _ = case.replay(what.replace(" ", "-") + "-trace", text, seed)
            return lines, out

        def check_stops(what, lines, out, stop_key):
            """After the last stop key, the racket moved at most one step."""
            release_ms = max(t for t, k in lines if k == f'"{stop_key}"')
            delays = trace_delays(out)
            k = max(i for i, (t, _) in enumerate(delays) if t <= release_ms)
            xs = [state[field] for _, state in delays[k:]]
            moves = [b - a for a, b in zip(xs, xs[1:]) if a != b]
            case.check(len(moves) <= 1 and all(abs(m) == STEP_PX for m in moves),
                       f"{what}: after the release the racket moved {moves}")
            log(f"{what}: {len(moves)} step after the release")

        # The pad: the second slot is player 2, the first player 1.
        mover_pad = 1 if mover == "Top" else 0
        case.driver.execute_script("document.getElementById('button-pads').click()")
        for i in range(mover_pad + 1):
            case.plug(i)

        for n, seconds in enumerate(HOLDS_S):
            label, way = ((f"{mover} racket right ({right})", "right") if n % 2 == 0 else
                          (f"{mover} racket left ({left})", "left"))
            what = f"touch {way} held {seconds} s"

            def hold_touch():
                fingers = case.press(label)
                time.sleep(seconds)  # the hold itself
                case.lift(fingers)

            lines, out = settle(what, hold_touch)
            check_stops(what, lines, out, stop)

        what = "pad right held 2 s"

        def hold_pad():
            button = RIGHT
            case.button(mover_pad, button, True)
            time.sleep(2)  # the hold itself
            case.button(mover_pad, button, False)
            case.read_since(len(case.page_log()))

        lines, out = settle(what, hold_pad)
        check_stops(what, lines, out, stop)

        # The other racket's control away from its player, held: one step a frame.
        other, away, away_key = (("Bottom", "Bottom racket up (8)", "8") if mover == "Top" else
                                 ("Top", "Top racket down (d)", "d"))
        before = len(case.page_log())

        def hold_away():
            fingers = case.press(away)
            time.sleep(AWAY_S)  # the hold itself
            case.lift(fingers)

        lines, out = settle(f"{other.lower()} racket held away", hold_away)
        sent = [e for e in case.keys_since(before) if e[3] == away_key]
        delays = trace_delays(out)
        first_ms = min(t for t, k in lines if k == f'"{away_key}"')
        start_state = [state for t, state in delays if t <= first_ms][-1]
        steps = steps_from(start_state, delays[-1][1])[0 if other == "Bottom" else 1]
        limit = (start_state["racket1Y"] - 280) // 10 if other == "Bottom" else \
            (200 - start_state["racket2Y"]) // 10
        frames_held = (AWAY_S * 1000 - 250) / (FRAME_MS / speed)
        # A busy machine's page takes fewer frames in the time: most of them.
        case.check(steps == min(len(sent), limit) and
                   len(sent) >= min(limit, max(2, int(frames_held * 0.6))),
                   f"held away {AWAY_S} s: {len(sent)} keys read, {steps} steps, "
                   f"about {frames_held:.0f} frames")
        log(f"held away {AWAY_S} s: {steps} steps, one a frame")

        case.wait_screen(menu, "menu after Escape", 10,
                         after=lambda: case.tap("End the game (Escape)"))
        case.tap("Leave the game (Ctrl+Q)")
        status = case.exit_status(5)
        case.check(status == "0", f"exit status {status}, expected 0")
        case.check_no_page_errors()
    finally:
        browser.close()
    case.finish()


def main():
    viewports_test_main("web_holds", VIEWPORTS, play)


if __name__ == "__main__":
    main()
