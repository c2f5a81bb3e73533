#!/usr/bin/env python3
"""Plays the page's two-player game with two gamepads (a scripted
navigator.getGamepads, as the Gamepad API shows pads), and compares the
canvas with the replay tool for the same keys.

    run_pads.py --site DIR --replay BIN --work DIR

A pad alone plays the whole run, from the logo to Ctrl+Q: the title
screens, both names (one picked letter by letter, one left empty with A),
the menu, the game, Start for Escape and Back for Ctrl+Q. In the game:
a racket moved by each pad, both held at once (repeating as held keys), the
second pad plugged in during the game, a pad unplugged while held (its key
stops repeating), a hit, Start for Escape. Each key a pad sent is put into
the replay script at the place in the game's frames where it reached the
game in the page. First, at the logo, the page's layout without touch at
three window sizes.
"""

import os
import time

from harness import Failure, log, wait_for
from harness.browser import Browser, Site, page_test_main
from harness.page_play import LOG_PAGE, WAKE, Steps, TouchCase, first_frames, go_home

# A pad as the Gamepad API shows one (the standard mapping), and the page's
# calls into the program for the pads, logged with what they sent.
PADS = """
const pads = [null, null, null, null];
const button = () => ({pressed: false, touched: false, value: 0});
Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => pads.slice()});
const tell = (type, pad) => {
  const event = new Event(type);
  event.gamepad = pad;
  window.dispatchEvent(event);
};
window.qtPlug = (i) => {
  pads[i] = {index: i, id: 'test pad ' + i, connected: true, mapping: 'standard', timestamp: 0,
             axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, button)};
  tell('gamepadconnected', pads[i]);
};
window.qtUnplug = (i) => {
  const pad = pads[i];
  pads[i] = null;
  pad.connected = false;
  tell('gamepaddisconnected', pad);
};
window.qtButton = (i, b, down) => {
  pads[i].buttons[b] = {pressed: down, touched: down, value: down ? 1 : 0};
};
window.qtStick = (i, x, y) => { pads[i].axes[0] = x; pads[i].axes[1] = y; };
// (An export's first call puts the function itself in its place: the
// wrapper goes back after each.)
for (const name of ['_tennis_web_pad', '_tennis_web_pad_detach', '_tennis_web_pad_attach']) {
  const call = Module[name];
  const logged = (...args) => {
    const reply = call(...args);
    Module[name] = logged;
    qtLog.push(['pad', performance.now(), name, args, reply]);
    return reply;
  };
  Module[name] = logged;
}
"""

# The names as a pad picks them: up A, up B, right, down Z, down Y, then A
# ends the name "BY"; the second is A alone, an empty name.
PAD_TITLE_SCRIPT = """\
1000 Space
2000 Space
3000 "A" Backspace "B" "Z" Backspace "Y" Enter
4000 Enter
"""

# The standard mapping's buttons.
A, B, X, Y, BACK, START, UP, DOWN, LEFT, RIGHT = 0, 1, 2, 3, 8, 9, 12, 13, 14, 15
# PadControl's order (platform/base/gamepad.h) and what each gives in the
# two-player game for player 1 and player 2, as the keyboard's key values.
CONTROLS = ["left", "right", "up", "down", "A", "B", "X", "Y", "Back", "Start"]
GAME_KEYS = {1: ["4", "6", "8", "2", "Enter", "5", "Enter", "5", None, "Escape"],
             2: ["s", "f", "e", "d", "Tab", "q", "Tab", "q", None, "Escape"]}
STOP = {1: "5", 2: "q"}
DIRECTIONS = 4


def held(pressed, x, y):
    """The controls a pad holds: its buttons, and the stick past its dead zone."""
    bits = [bool(pressed >> i & 1) for i in range(len(CONTROLS))]
    for control, on in ((0, x < -0.5), (1, x > 0.5), (2, y < -0.5), (3, y > 0.5)):
        bits[control] = bits[control] or on
    return bits


class PadCase(TouchCase):
    def __init__(self, args, viewport=("desktop", 1400, 1000, 1)):
        super().__init__(args, viewport)
        self.title_script = PAD_TITLE_SCRIPT

    def plug(self, i):
        self.driver.execute_script(f"qtPlug({i})")

    def button(self, i, b, down):
        self.driver.execute_script(f"qtButton({i}, {b}, {'true' if down else 'false'})")

    def read_since(self, since):
        """Waits for the page's next look at the pads after log entry since,
        which sees what they show now (it reads all of them at once)."""
        wait_for(lambda: any(e[0] == "pad" and e[2] == "_tennis_web_pad"
                             for e in self.page_log()[since:]), 5, "the page to read the pads")

    def tap(self, i, b, seconds=0.08):
        """Long enough for the page's next look at the pads."""
        self.button(i, b, True)
        time.sleep(seconds)
        self.button(i, b, False)
        time.sleep(seconds)

    def game_script(self, from_index, game_key_ms):
        """The game's delays as in TouchCase; the keys are the ones each pad
        call sent (its reply counts them), as the pads' table gives them."""
        entries = []
        previous = {}
        repeating = {}
        # What pad 1 held as the game began (the menu's button) gives nothing
        # there, not even when it is let go.
        quiet = {}
        menu_call = self.page_log()[from_index - 1] if from_index > 0 else None
        if menu_call and menu_call[0] == "pad":
            previous[0] = held(*menu_call[3][1:])
            quiet = {0: list(previous[0])}
        for entry in self.page_log()[from_index:]:
            if entry[0] != "pad":
                entries.append(entry)
                continue
            _, at, name, args, reply = entry
            count = reply >> 8
            keys = []
            if name == "_tennis_web_pad_attach":
                previous[reply] = [False] * len(CONTROLS)
                quiet[reply] = [False] * len(CONTROLS)
                continue
            slot = args[0]
            player = slot + 1
            was = previous.get(slot, [False] * len(CONTROLS))
            now = [False] * len(CONTROLS) if name == "_tennis_web_pad_detach" else held(*args[1:])
            for control in range(len(CONTROLS)):
                if was[control] and not now[control]:
                    if repeating.get(slot) == control:
                        repeating[slot] = None
                    if quiet.get(slot, [False] * len(CONTROLS))[control]:
                        quiet[slot][control] = False
                    elif control < 2:
                        keys.append(STOP[player])
            for control in range(len(CONTROLS)):
                if now[control] and not was[control] and GAME_KEYS[player][control]:
                    keys.append(GAME_KEYS[player][control])
                    if control < DIRECTIONS:
                        repeating[slot] = control
            previous[slot] = now
            while len(keys) < count and repeating.get(slot) is not None:
                keys.append(GAME_KEYS[player][repeating[slot]])
            if len(keys) != count:
                raise Failure(f"pad {slot} sent {count} keys where the table gives {keys} "
                              f"({name}{tuple(args)} after {was})")
            entries.extend(["key", at, "", key, 0, WAKE] for key in keys)
        return super().game_script(0, game_key_ms, entries)

    def pad_keys_since(self, start):
        return [e for e in self.page_log()[start:] if e[0] == "pad" and e[4] >> 8 > 0]

    def sent_since(self, start):
        """Once the page has looked at the pads again: one entry a key the
        pads sent since log entry start (a call's reply counts its keys)."""
        self.read_since(len(self.page_log()))
        return [e for e in self.pad_keys_since(start) for _ in range(e[4] >> 8)]


def check_layouts(case):
    """Without touch: 640x480 at a whole scale wherever it fits, the panel
    beside it only with room for both, and a smaller window's picture
    filtered smoothly."""
    for width, height, want in ((1400, 1000, "beside"), (800, 600, "below"),
                                (500, 400, "smooth")):
        case.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

        seen = []

        def laid_out():
            box = case.driver.execute_script("""
                const c = document.getElementById('screen-canvas');
                const r = c.getBoundingClientRect();
                const side = document.getElementById('side').getBoundingClientRect();
                return [innerWidth, r.width, r.height, r.right, r.bottom, side.left, side.top,
                        c.classList.contains('smooth')];""")
            seen[:] = [box]
            _, w, h, right, bottom, side_left, side_top, smooth = box
            return box[0] == width and {
                "beside": w % 640 == 0 and h == w * 3 / 4 and side_left >= right and not smooth,
                "below": w == 640 and h == 480 and side_top >= bottom and not smooth,
                "smooth": w < 640 and abs(w * 3 - h * 4) < 2 and smooth}[want]

        try:
            wait_for(laid_out, 5, f"the page laid out at {width}x{height}")
        except Failure:
            _, w, h, _, _, side_left, side_top, smooth = seen[0]
            case.check(False, f"at {width}x{height} the screen is {w}x{h} (smooth: {smooth}), "
                              f"the panel at ({side_left}, {side_top}): not {want}")
    case.cdp("Emulation.clearDeviceMetricsOverride", {})


def turn_the_pads_on(case, site, logo, welcome):
    """At the logo, the pads scripted and logged: none read until the player
    turns them on; then pad 1's A leaves the logo."""
    case.driver.get(site.url + "index.html")
    case.wait_screen(logo, "logo", 15)
    check_layouts(case)
    # The page reads pads only while it has the focus, which a headless
    # browser's page has only so.
    case.cdp("Emulation.setFocusEmulationEnabled", {"enabled": True})
    case.driver.execute_script(LOG_PAGE + PADS)
    case.plug(0)  # not read yet: the page asks for no pads until told to
    case.check(not case.driver.execute_script("return qtLog.some((e) => e[0] === 'pad')"),
               "the page read a pad before the player turned the pads on")
    case.driver.execute_script("document.getElementById('button-pads').click()")
    case.wait_screen(welcome, "welcome screen", 5, after=lambda: case.tap(0, A))


def pick_the_names(case, prompt1, prompt2, menu):
    """Start on the welcome screen; "BY" picked letter by letter, an empty
    second name with A alone; the help names the pad's controls. The page's
    log begins at the menu."""
    case.wait_screen(prompt1, "first name prompt", 5, after=lambda: case.tap(0, START))
    help_text = case.driver.find_element("id", "help").text
    case.check("up / down" in help_text and "right or X" in help_text,
               f"the page's help names no pad controls for the names: {help_text!r}")
    for control in (UP, UP, RIGHT, DOWN, DOWN):
        case.tap(0, control)
    case.wait_screen(prompt2, "second name prompt", 5, after=lambda: case.tap(0, A))

    def enter():
        case.tap(0, A)  # an empty name
        case.driver.execute_script("window.qtLog.length = 0;")

    case.wait_screen(menu, "menu", 5, after=enter)
    help_text = case.driver.find_element("id", "help").text
    case.check("B" in help_text and "Back" in help_text,
               f"the page's help names no pad buttons in the menu: {help_text!r}")


def press_b_for_two_players(case, sides):
    """B is "2": the side that serves, and the log entry after the pad call
    that sent it (the script has the menu's "2")."""
    order = list(sides)
    case.expect(*(sides[side].first for side in order))
    case.tap(0, B)  # "2"
    side = order[case.wait_expected("two-player game first frame", 3)]
    log(f"the {side} player serves")
    start = next((i for i, e in enumerate(case.page_log()) if e[0] == "pad" and e[4] >> 8),
                 None)
    if start is None:
        raise Failure(f"no pad call sent the menu's key: {case.page_log()[:20]}")
    return side, start + 1


def stick(case, i, x, y):
    case.driver.execute_script(f"qtStick({i}, {x}, {y})")


def move_sideways_by_pad_and_stick(case, steps, mover):
    """Sideways on the pad whose racket does not serve (the server's must
    stay under the ball): the D-pad, then the stick."""
    def stick_tap():
        stick(case, mover, -0.9, 0)
        time.sleep(0.08)
        stick(case, mover, 0.1, 0)

    steps(f"pad {mover + 1}'s racket right", lambda: case.tap(mover, RIGHT))
    steps(f"pad {mover + 1}'s racket left on the stick", stick_tap)


def hold_both_pads(case, steps):
    """A direction held on both pads repeats as held keys; then both back."""
    home = steps.state

    def both():
        case.button(0, UP, True)
        case.button(1, DOWN, True)
        time.sleep(2.5)  # the two share the frames: a repeat of each at the looks
        case.button(0, UP, False)
        case.button(1, DOWN, False)
        time.sleep(0.08)

    steps("both pads held", both)
    lifted = case.steps_from(home, steps.state)
    case.check(lifted[0] >= 2 and lifted[1] >= 2,
               f"holding a direction on both pads moved the rackets {lifted} steps: "
               f"no repeats")
    go_home(case, steps, home, {(0, -1): (0, DOWN), (0, 1): (0, UP),
                                (1, -1): (1, UP), (1, 1): (1, DOWN)},
            lambda pad_button: case.tap(*pad_button))


def unplug_a_held_pad(case, steps, mover):
    """A pad unplugged while its direction is held: its one key, and no
    repeat after; then plugged back into its slot, the same player again."""
    def unplug_held():
        case.button(mover, RIGHT, True)
        time.sleep(0.4)
        case.driver.execute_script(f"qtUnplug({mover})")
        time.sleep(0.5)  # a held direction would repeat at the next frame

    before = len(case.page_log())
    steps(f"pad {mover + 1}'s racket right, the pad unplugged while held", unplug_held)
    calls = [e for e in case.page_log()[before:] if e[0] == "pad"]
    detached = next((i for i, e in enumerate(calls) if e[2] == "_tennis_web_pad_detach"), None)
    case.check(detached is not None and calls[detached][4] >> 8 == 1 and
               not any(e[4] >> 8 for e in calls[detached + 1:]),
               f"unplugging the held pad: {calls}")
    case.plug(mover)


def play(args, site):
    case = PadCase(args)
    sides = first_frames(case)
    logo, welcome, prompt1, prompt2, menu = case.title_frames(sides["top"].frames)

    browser = Browser(case.downloads)
    case.browser, case.driver = browser, browser.driver
    try:
        turn_the_pads_on(case, site, logo, welcome)
        pick_the_names(case, prompt1, prompt2, menu)
        side, start = press_b_for_two_players(case, sides)
        case.plug(1)  # the second pad, plugged in during the game: player 2
        steps = Steps(case, start, sides[side].seed, sides[side].first)
        mover = 1 if side == "bottom" else 0
        move_sideways_by_pad_and_stick(case, steps, mover)
        hold_both_pads(case, steps)
        unplug_a_held_pad(case, steps, mover)
        # The serve, then the ball on its way, in the replay's frames.
        case.tap(0 if side == "bottom" else 1, A)
        case.wait_flight(start, steps.seed, steps.rest)
        case.wait_screen(menu, "menu after Start", 5, after=lambda: case.tap(0, START))
        case.tap(1, BACK)  # Ctrl+Q, from the second pad
        status = case.exit_status(5)
        case.check(status == "0", f"exit status {status}, expected 0")
        case.check_no_page_errors()
    finally:
        browser.close()
    case.finish()


def main():
    def run(args):
        site = Site(os.path.abspath(args.site))
        try:
            play(args, site)
        finally:
            site.close()

    page_test_main("web_pads", run)


if __name__ == "__main__":
    main()
