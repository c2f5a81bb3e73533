#!/usr/bin/env python3
"""Plays the page (build/web) by touch alone, in Chromium's phone and tablet
emulation, and compares the canvas with the replay tool for the same keys.

    run_touch.py --site DIR --replay BIN --work DIR

Touches go in through the DevTools protocol (Input.dispatchTouchEvent), names
through the name field as the system's on-screen keyboard types them
(Input.insertText, and Enter and Backspace as keydowns without a code). The
page's waits and the keys its controls send are logged, so each key is put
into the replay script at the same place in the game's frames as it reached
the game in the page. On a failure the pictures stay in DIR.
"""

import os
import time

from harness import log
from harness.browser import Browser, viewports_test_main
from harness.page_play import (GAME_MS, LOG_PAGE, TITLE_SCRIPT, Steps, TouchCase, first_frames,
                               go_home)
from harness.replay import frame_between
from harness.tennis import NAME1, NAME2

VIEWPORTS = [
    # name, CSS width, height, device pixel ratio
    ("phone", 390, 844, 3),
    ("tablet", 1024, 768, 2),
]


def check_untouchable(case):
    """A long press, a pinch and a swipe on the game neither select, zoom,
    scroll nor open a menu."""
    _, (x, y, _, _) = case.control("End the game (Escape)")
    canvas = case.rect("#screen-canvas")
    case.driver.execute_script("""
        window.qtMenus = [];
        document.addEventListener('contextmenu', (e) => setTimeout(() =>
            qtMenus.push(e.defaultPrevented)));""")
    cx, cy = canvas[0], canvas[1]
    case.touches("touchStart", {50: (cx, cy)})
    time.sleep(1.2)  # longer than a long press
    case.touches("touchEnd", {})
    case.cdp("Input.synthesizePinchGesture", {"x": cx, "y": cy, "scaleFactor": 2.5,
                                              "gestureSourceType": "touch"})
    # A finger's swipe up (Chromium's synthesized touch scroll gesture
    # scrolls nothing, even where a finger would).
    for step in range(12):
        case.touches("touchMove" if step else "touchStart", {51: (cx, cy - step * 15)})
        time.sleep(0.016)
    case.touches("touchEnd", {})
    state = case.driver.execute_script("""
        return {selection: String(getSelection()), scale: visualViewport.scale,
                scrollY: scrollY, menus: qtMenus,
                touchAction: getComputedStyle(document.getElementById('screen-fit')).touchAction,
                controlTouch: getComputedStyle(document.querySelector('.tc')).touchAction,
                select: getComputedStyle(document.querySelector('.tc')).userSelect};""")
    case.check(state["selection"] == "" and state["scale"] == 1 and state["scrollY"] == 0 and
               all(state["menus"]) and state["touchAction"] == "none" and
               state["controlTouch"] == "none" and state["select"] == "none",
               f"a long press, pinch or swipe changed the page: {state}")


def open_on_the_device(case, site, logo):
    """The page in the viewport's emulation, touch on, at the logo; the
    screen as large as the viewport allows: the full width on the phone; on
    the tablet the height left beside the controls."""
    _, width, height, ratio = case.viewport
    case.cdp("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
    case.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    case.driver.get(site.url + "index.html")
    case.wait_screen(logo, "logo", 15)
    case.driver.execute_script(LOG_PAGE)
    shown = case.driver.execute_script("""
        const c = document.getElementById('screen-canvas').getBoundingClientRect();
        return [c.width, c.height, document.body.classList.contains('touch')];""")
    case.check(shown[2], "no touch controls on a touch device")
    case.check(shown[0] >= min(width, 4 / 3 * (height - 300)),
               f"the screen is only {shown[0]:.0f}x{shown[1]:.0f} in {width}x{height}")
    log(f"the screen is {shown[0]:.0f}x{shown[1]:.0f} CSS pixels")


def system_key(case, name, vk):
    """A key of the system's on-screen keyboard: a keydown without a code."""
    for kind in ("rawKeyDown", "keyUp"):
        case.cdp("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": "",
                                            "windowsVirtualKeyCode": vk})


def tap_past_the_titles(case, welcome, prompt1):
    go = case.rect("#tc-go")
    case.wait_screen(welcome, "welcome screen", 5, after=lambda: case.tap_point(*go[:2]))
    case.wait_screen(prompt1, "first name prompt", 5, after=lambda: case.tap("Go on (Space)"))


def type_names_on_the_system_keyboard(case, prompt2, menu):
    """A tap on the field, its text as input events, Enter and Backspace as
    keydowns without a code; the page's log begins at the last Enter."""
    case.tap("Player name (up to 7 characters, Enter ends it)")
    focused = case.driver.execute_script("return document.activeElement.id")
    case.check(focused == "tc-name", f"the name field has no focus but {focused!r}")
    case.cdp("Input.insertText", {"text": NAME1})
    case.wait_screen(prompt2, "second name prompt", 5, after=lambda: system_key(case, "Enter", 13))
    # A word the keyboard composes, then a letter taken back.
    for part in ("A", "An", NAME2):
        case.cdp("Input.imeSetComposition", {"text": part, "selectionStart": len(part),
                                             "selectionEnd": len(part)})
    case.cdp("Input.insertText", {"text": NAME2})
    case.cdp("Input.insertText", {"text": "x"})
    system_key(case, "Backspace", 8)

    def enter():
        system_key(case, "Enter", 13)
        # Only then does the game know all of the name: the log begins here.
        case.driver.execute_script("window.qtLog.length = 0;")

    case.wait_screen(menu, "menu", 5, after=enter)
    case.check(case.rect("#tc-name") is None, "the name field stays after the names")


def tap_two_players(case, sides):
    """"2" by its control: the side the page's game serves from."""
    order = list(sides)
    case.expect(*(sides[side].first for side in order))
    case.tap("Two players (2)")
    side = order[case.wait_expected("two-player game first frame", 3)]
    log(f"the {side} player serves")
    return side


def check_controls_placed(case):
    """Player 2's controls above the screen upright, left of it on its side,
    and turned to face player 2; player 1's on the other side."""
    _, width, height, _ = case.viewport
    top_bar, bottom_bar, canvas = (case.rect(s) for s in ("#tc-top", "#tc-bottom",
                                                           "#screen-canvas"))
    if height > width:
        case.check(top_bar and bottom_bar and top_bar[3] <= canvas[2] and
                   bottom_bar[2] >= canvas[3],
                   f"player 2's controls not above the screen and player 1's not below: "
                   f"{top_bar}, {canvas}, {bottom_bar}")
    else:
        case.check(top_bar and bottom_bar and top_bar[0] < canvas[0] < bottom_bar[0],
                   f"player 2's controls not left of the screen and player 1's not right "
                   f"of it: {top_bar}, {canvas}, {bottom_bar}")
    turned = case.driver.execute_script(
        "return getComputedStyle(document.getElementById('tc-top')).transform")
    case.check(turned.startswith("matrix(-1"), f"player 2's controls are not turned: {turned}")


def hold(case, labels, seconds):
    fingers = case.press(*labels)
    time.sleep(seconds)
    case.lift(fingers)


def move_the_other_racket_sideways(case, steps, side):
    """The racket that does not serve moves right and left (the server's
    must stay under the ball, and a busy machine may add repeats): its key
    as the finger lands, the stop key as it lifts, perhaps repeats between."""
    mover, right, left, stop = (("Top", "f", "s", "q") if side == "bottom" else
                                ("Bottom", "6", "4", "5"))
    sent = steps(f"{mover.lower()} racket right",
                 lambda: hold(case, [f"{mover} racket right ({right})"], 0.1))
    keys = [(e[3], bool(e[4] & 16)) for e in sent]
    case.check(len(keys) >= 2 and keys[0] == (right, False) and keys[-1] == (stop, False) and
               all(key == (right, True) for key in keys[1:-1]),
               f"a touch on right sent {keys}, not {right}, its repeats and {stop}")
    steps(f"{mover.lower()} racket left",
          lambda: hold(case, [f"{mover} racket left ({left})"], 0.1))


def hold_both_rackets(case, steps):
    """Both at once, long enough to repeat: the bottom racket steps up, the
    top one down, each a step per key read, and a repeat only as the game
    looks for a key: the first 250 ms after the touch or later. The two take
    turns in the queue, so the second's first repeat may wait for the third
    look: the hold spans four. Then both tapped back home."""
    frame_ms = case.rules.frame_ms
    home = steps.state
    sent = steps("both rackets held",
                 lambda: hold(case, ["Bottom racket up (8)", "Top racket down (d)"],
                              4 * frame_ms / 1000 + 0.2))
    ups = [e for e in sent if e[3] == "8"]
    downs = [e for e in sent if e[3] == "d"]
    repeats = {e[3] for e in sent if e[4] & 16}
    case.check(len(ups) >= 2 and len(downs) >= 2 and repeats == {"8", "d"},
               f"holding both sent {[(e[3], e[4]) for e in sent]}: no repeat of each")
    first_up_repeat = next(e[1] for e in ups if e[4] & 16)
    case.check(240 <= first_up_repeat - ups[0][1] <= 250 + frame_ms + 300,
               f"the first repeat came {first_up_repeat - ups[0][1]:.0f} ms after the touch")
    lifted = case.steps_from(home, steps.state)
    case.check(lifted == (len(ups), len(downs)),
               f"{len(ups)} ups and {len(downs)} downs read, the rackets moved {lifted}")
    go_home(case, steps, home, {
        (0, -1): "Bottom racket down (2)", (0, 1): "Bottom racket up (8)",
        (1, -1): "Top racket up (e)", (1, 1): "Top racket down (d)"}, case.tap)


def serve(case, steps, side):
    """The serve, then the ball on its way in the replay's frames; on the
    phone the rally runs on to its point, which the other player misses:
    the picture rests again with the new score."""
    hit = "Bottom racket hit (Enter)" if side == "bottom" else "Top racket hit (Tab)"
    before = len(case.page_log())
    case.tap(hit)
    lines, last, flight = case.wait_flight(steps.start, steps.seed, steps.rest)
    case.check([e[3] for e in case.keys_since(before)] == ["Enter" if side == "bottom"
                                                            else "Tab"], "the hit's key")
    if case.viewport[0] == "phone":
        frame_ms = case.rules.frame_ms
        _, frames = case.replay("point", case.script(lines, frame_ms * 100)[0], steps.seed)
        escape = last + frame_ms * 100
        point = frame_between(frames, escape - frame_ms * 2, escape, "the point's rest")
        case.check(all(point.rgb != f.rgb for f in flight), "the replay scored no point")
        case.expect(point)
        case.wait_expected("the point scored", frame_ms * 100 / 1000 + 15)


def end_as_the_replay_does(case, steps, menu):
    """Escape and Ctrl+Q by their controls: status 0, and the replay of every
    key, Escape included, ends with the same closing lines and log."""
    case.wait_screen(menu, "menu after Escape", 5,
                     after=lambda: case.tap("End the game (Escape)"))
    lines = case.game_script(steps.start, GAME_MS)
    case.tap("Leave the game (Ctrl+Q)")
    status = case.exit_status(5)
    case.check(status == "0", f"exit status {status}, expected 0")
    text = TITLE_SCRIPT + f'{GAME_MS} "2"\n' + "".join(f"{t} {k}\n" for t, k in lines)
    text += f"{lines[-1][0] + case.rules.frame_ms * 3} Ctrl+Q\n"
    out, _ = case.replay("as-played", text, steps.seed)
    expected = case.read(os.path.join(out, "console.txt")).decode().replace("\r", "")
    got = case.driver.execute_script(
        "return document.getElementById('console-text').textContent")
    case.check(got.splitlines() == expected.splitlines(),
               f"the page ends with {got!r}, the replay with {expected!r}")
    logged = case.read(os.path.join(out, "tennis.dat")).decode("cp866").splitlines()
    listed = case.driver.execute_script(
        "return [...document.querySelectorAll('#log-lines li')].map(li => li.textContent)")
    case.check(listed == logged, f"the page lists {listed}, the replay logged {logged}")
    if case.viewport[0] == "phone":
        case.check(len(logged) == 1, f"the point's game was not logged: {logged}")


def play_viewport(args, site, viewport):
    name, width, height, ratio = viewport
    log(f"--- {name}, {width}x{height} at {ratio}x, touch ---")
    case = TouchCase(args, viewport)
    sides = first_frames(case)
    logo, welcome, prompt1, prompt2, menu = case.title_frames(sides["top"].frames)

    browser = Browser(case.downloads)
    case.browser, case.driver = browser, browser.driver
    try:
        open_on_the_device(case, site, logo)
        tap_past_the_titles(case, welcome, prompt1)
        type_names_on_the_system_keyboard(case, prompt2, menu)
        side = tap_two_players(case, sides)
        check_controls_placed(case)
        steps = Steps(case, 0, sides[side].seed, sides[side].first)
        move_the_other_racket_sideways(case, steps, side)
        check_untouchable(case)
        hold_both_rackets(case, steps)
        serve(case, steps, side)
        end_as_the_replay_does(case, steps, menu)
        case.check_no_page_errors()
    finally:
        browser.close()
    case.finish()


def main():
    viewports_test_main("web_touch", VIEWPORTS, play_viewport)


if __name__ == "__main__":
    main()
