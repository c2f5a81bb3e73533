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

import time

from harness import log
from harness.browser import Browser, viewports_test_main
from harness.page_play import GAME_MS, LOG_PAGE, TITLE_SCRIPT, Steps, TouchCase, first_frames
from harness.replay import trace_delays
from run_pads import PADS, RIGHT, PadCase
from run_touch import tap_past_the_titles, tap_two_players, type_names_on_the_system_keyboard

VIEWPORTS = [
    # name, CSS width, height, device pixel ratio, the page's speed
    ("upright", 390, 844, 3, 1),
    ("on-its-side", 844, 390, 3, 4),
]
HOLDS_S = (0.1, 0.5, 1, 2, 5)
AWAY_S = 2


class HoldCase(PadCase):
    def __init__(self, args, viewport):
        super().__init__(args, viewport[:4])
        self.speed = viewport[4]
        self.title_script = TITLE_SCRIPT  # the names are typed on the phone's keyboard

    tap = TouchCase.tap  # a finger's, not a pad button's
    sent_since = TouchCase.sent_since  # the keys that reached the game


def settle(case, steps, what, action):
    """A step (Steps), and the replay of the game so far for its trace; the
    game's script lines and the replay's folder."""
    sent = steps(what, action)
    lines = case.game_script(0, GAME_MS)
    text, _ = case.script(lines, case.rules.frame_ms * (3 + len(sent) + 40))
    out, _ = case.replay(what.replace(" ", "-") + "-trace", text, steps.seed)
    return lines, out


def check_stops(case, what, lines, out, stop_key, field):
    """After the last stop key, the racket moved at most one step."""
    release_ms = max(t for t, k in lines if k == f'"{stop_key}"')
    delays = trace_delays(out)
    k = max(i for i, (t, _) in enumerate(delays) if t <= release_ms)
    xs = [state[field] for _, state in delays[k:]]
    moves = [b - a for a, b in zip(xs, xs[1:]) if a != b]
    case.check(len(moves) <= 1 and all(abs(m) == case.rules.step for m in moves),
               f"{what}: after the release the racket moved {moves}")
    log(f"{what}: {len(moves)} step after the release")


def open_at_speed(case, site, logo, speed):
    """The page at ?speed=N in the viewport's emulation, touch on, the pads
    scripted and logged."""
    _, width, height, ratio = case.viewport
    case.cdp("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
    case.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    case.driver.get(site.url + f"index.html?speed={speed}")
    case.wait_screen(logo, "logo", 15)
    case.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})  # pads need it
    case.driver.execute_script(LOG_PAGE + PADS)


def hold_and_let_go(case, steps, mover, stop, field):
    """The racket that does not serve held right or left for each of HOLDS_S
    by touch, then right by its pad for 2 s: each time it stops within a
    frame of the release."""
    right, left = ("f", "s") if mover == "Top" else ("6", "4")
    for n, seconds in enumerate(HOLDS_S):
        label, way = ((f"{mover} racket right ({right})", "right") if n % 2 == 0 else
                      (f"{mover} racket left ({left})", "left"))
        what = f"touch {way} held {seconds} s"

        def hold_touch():
            fingers = case.press(label)
            time.sleep(seconds)  # the hold itself
            case.lift(fingers)

        lines, out = settle(case, steps, what, hold_touch)
        check_stops(case, what, lines, out, stop, field)

    # The pad: the second slot is player 2, the first player 1.
    mover_pad = 1 if mover == "Top" else 0
    case.driver.execute_script("document.getElementById('button-pads').click()")
    for i in range(mover_pad + 1):
        case.plug(i)
    what = "pad right held 2 s"

    def hold_pad():
        case.button(mover_pad, RIGHT, True)
        time.sleep(2)  # the hold itself
        case.button(mover_pad, RIGHT, False)
        case.read_since(len(case.page_log()))

    lines, out = settle(case, steps, what, hold_pad)
    check_stops(case, what, lines, out, stop, field)


def hold_the_other_away(case, steps, mover, speed):
    """The other racket's control away from its player, held: one step a
    frame, as far as it may go."""
    rules = case.rules
    other, away, away_key = (("Bottom", "Bottom racket up (8)", "8") if mover == "Top" else
                             ("Top", "Top racket down (d)", "d"))
    before = len(case.page_log())

    def hold_away():
        fingers = case.press(away)
        time.sleep(AWAY_S)  # the hold itself
        case.lift(fingers)

    lines, out = settle(case, steps, f"{other.lower()} racket held away", hold_away)
    sent = [e for e in case.keys_since(before) if e[3] == away_key]
    delays = trace_delays(out)
    first_ms = min(t for t, k in lines if k == f'"{away_key}"')
    start_state = [state for t, state in delays if t <= first_ms][-1]
    moved = case.steps_from(start_state, delays[-1][1])[0 if other == "Bottom" else 1]
    limit = ((start_state["racket1Y"] - rules.racket1_highest_y) // rules.lift
             if other == "Bottom" else
             (rules.racket2_lowest_y - start_state["racket2Y"]) // rules.lift)
    frames_held = (AWAY_S * 1000 - 250) / (rules.frame_ms / speed)
    # A busy machine's page takes fewer frames in the time: most of them.
    case.check(moved == min(len(sent), limit) and
               len(sent) >= min(limit, max(2, int(frames_held * 0.6))),
               f"held away {AWAY_S} s: {len(sent)} keys read, {moved} steps, "
               f"about {frames_held:.0f} frames")
    log(f"held away {AWAY_S} s: {moved} steps, one a frame")


def play(args, site, viewport):
    name, width, height, ratio, speed = viewport
    log(f"--- {name}, {width}x{height}, touch, speed {speed} ---")
    case = HoldCase(args, viewport)
    sides = first_frames(case)
    logo, welcome, prompt1, prompt2, menu = case.title_frames(sides["top"].frames)

    browser = Browser(case.downloads)
    case.browser, case.driver = browser, browser.driver
    try:
        open_at_speed(case, site, logo, speed)
        tap_past_the_titles(case, welcome, prompt1)
        type_names_on_the_system_keyboard(case, prompt2, menu)
        side = tap_two_players(case, sides)
        steps = Steps(case, 0, sides[side].seed, sides[side].first)
        mover, field, stop = (("Top", "racket2X", "q") if side == "bottom"
                              else ("Bottom", "racket1X", "5"))
        hold_and_let_go(case, steps, mover, stop, field)
        hold_the_other_away(case, steps, mover, speed)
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
