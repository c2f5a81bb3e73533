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

import json
import os
import time

from harness import Failure, log, wait_for
from harness.browser import Browser, PageCase, viewports_test_main
from harness.images import read_png
from harness.replay import frame_at, frame_between
from harness.tennis import RACKET_LIFT, serving_side

NAME1 = "Пётр"
NAME2 = "Ann"
FRAME_MS = 500
# How far the deadline of a wait may lie past its delay's and still be part
# of it: the page's clock read a moment after the program's, on a busy
# machine; half the game's shortest delay.
SAME_DELAY_MS = 50
GAME_MS = 6000  # when "2" reaches the game in the replay
TITLE_SCRIPT = f"""\
1000 Space
2000 Space
3000 "{NAME1}" Enter
4000 "{NAME2}x" Backspace Enter
"""
LOGO_MS, WELCOME_MS, PROMPT1_MS, PROMPT2_MS, MENU_MS = (0, 1000), (1000, 2000), (2000, 3000), \
    (3000, 4000), (4000, GAME_MS)

VIEWPORTS = [
    # name, CSS width, height, device pixel ratio
    ("phone", 390, 844, 3),
    ("tablet", 1024, 768, 2),
]

# Every wait of the program (how long, when it began and ended) and every key
# the page's controls sent, with the page's clock.
LOG_PAGE = """
window.qtLog = [];
const wait = QuorvalentWeb.wait;
QuorvalentWeb.wait = (timeout) => {
  const entry = ['wait', performance.now(), timeout, null];
  qtLog.push(entry);
  return wait(timeout).then(() => { entry[3] = performance.now(); });
};
const keyDown = QuorvalentWeb.keyDown;
QuorvalentWeb.keyDown = (code, key, flags) => {
  const entry = ['key', performance.now(), code, key, flags, 0];
  qtLog.push(entry);
  entry[5] = keyDown(code, key, flags);
  return entry[5];
};
// The program repeats what is held as the game looks for a key.
QuorvalentWeb.repeated = (ascii, scan) => {
  qtLog.push(['key', performance.now(), '', String.fromCharCode(ascii), 16, 8]);
};
"""

# The reply's bit for a key that reached the game: a held control's repeat
# while its last key waits unread does not.
WAKE = 8

# The keys of the controls as a replay script writes them.
SCRIPT_KEYS = {"Enter": "Enter", "Tab": "Tab", "Escape": "Esc", "Backspace": "Backspace",
               " ": "Space", "\r": "Enter", "\t": "Tab", "\b": "Backspace", "\x1b": "Esc"}


def script_key(code, key, flags):
    if flags & 2:
        return "Ctrl+" + key.upper()
    return SCRIPT_KEYS.get(key, f'"{key}"')


class TouchCase(PageCase):
    def __init__(self, args, viewport):
        super().__init__(os.path.join(args.work, viewport[0]), args.replay)
        self.viewport = viewport
        self.next_touch_id = 1
        self.speed = 1  # the page's ?speed=N: its waits are 1/N of the replay's
        self.title_script = TITLE_SCRIPT  # the keys up to the menu

    # --- touches ---

    def rect(self, selector):
        return self.driver.execute_script("""
            const el = document.querySelector(arguments[0]);
            if (!el) return null;
            const r = el.getBoundingClientRect();
            const visible = getComputedStyle(el).display !== 'none' && r.width > 0;
            return visible ? [r.x + r.width / 2, r.y + r.height / 2, r.top, r.bottom] : null;""",
            selector)

    def control(self, label):
        selector = f'[aria-label="{label}"]'
        box = wait_for(lambda: self.rect(selector), 5, f"the control {label!r}")
        return selector, box

    def touches(self, kind, points):
        self.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": i, "radiusX": 5, "radiusY": 5, "force": 1}
            for i, (x, y) in points.items()]})

    def press(self, *labels):
        """Puts a finger on each control at once; returns the fingers."""
        fingers = {}
        for label in labels:
            _, (x, y, _, _) = self.control(label)
            fingers[self.next_touch_id] = (x, y)
            self.next_touch_id += 1
            self.touches("touchStart", fingers)
        return fingers

    def lift(self, fingers):
        for finger in list(fingers):
            del fingers[finger]
            self.touches("touchEnd", fingers)

    def tap(self, label):
        self.lift(self.press(label))

    def tap_point(self, x, y):
        self.touches("touchStart", {99: (x, y)})
        self.touches("touchEnd", {})

    # --- what the page did ---

    def page_log(self):
        return self.driver.execute_script("return window.qtLog")

    def keys_since(self, start):
        """The keys the controls sent that reached the game."""
        return [e for e in self.page_log()[start:] if e[0] == "key" and e[5] & WAKE]

    def game_script(self, from_index, game_key_ms, entries=None):
        """The keys the controls sent since the game began (or those of
        entries, a log of the same form), as script lines at the same place
        in the game's delays as the page's. The waits of one delay (a key
        only interrupts one) share its deadline; the next delay's lies its
        length, 100 ms or more, later. A wait without a timeout (the menu,
        a pause) or of none at all (a busy frame's look at the input, which
        the frame then reads) is no delay: its keys go at the end of the
        delay before it, and so into the same frame as in the page."""
        if entries is None:
            entries = self.page_log()[from_index:]
        with open(self.path("page-log.json"), "w") as f:  # for a look after a failure
            json.dump(entries, f)
        virtual = game_key_ms
        delay_start = delay_length = deadline = None
        lines = []
        for entry in entries:
            if entry[0] == "wait":
                _, began, timeout, _ = entry
                if timeout <= 0 or (deadline is not None and
                                    began + timeout <= deadline + SAME_DELAY_MS):
                    continue
                if delay_start is not None:
                    virtual += delay_length
                delay_start, delay_length = began, round(timeout * self.speed)
                deadline = began + timeout
            else:
                _, at, code, key, flags, reply = entry
                if not reply & WAKE:
                    continue  # a repeat the game had no room for yet
                if delay_start is None:
                    continue  # the menu's "2", which the script has already
                offset = (at - delay_start) * self.speed
                at_ms = virtual + min(max(round(offset), 1), max(delay_length, 2) - 1)
                lines.append((at_ms, script_key(code, key, flags)))
        lines.sort(key=lambda line: line[0])  # stable: keys of one moment keep their order
        return lines

    def script(self, game_lines, tail_ms):
        """The whole run as a script: titles, "2", the game's keys, and an
        Escape and Ctrl+Q well after them, so that the replay ends."""
        text = self.title_script + f'{GAME_MS} "2"\n'
        last = GAME_MS
        for at_ms, key in game_lines:
            text += f"{at_ms} {key}\n"
            last = max(last, at_ms)
        end = last + tail_ms
        return text + f"{end} Esc\n{end + 1000} Ctrl+Q\n", last

    def wait_rest(self, game_start, what, seed, settle_frames):
        """Replays what the page sent so far and waits for the picture the
        game rests at once every key has been read; that picture and the
        game's state then, as the replay's trace gives it."""
        lines = self.game_script(game_start, GAME_MS)
        text, last = self.script(lines, FRAME_MS * (settle_frames + 40))
        out, frames = self.replay(what.replace(" ", "-"), text, seed)
        at = last + FRAME_MS * (settle_frames + 2)
        picture = frame_between(frames, at, at + FRAME_MS, what)
        self.expect(picture)
        self.wait_expected(what, FRAME_MS * (settle_frames + 4) / 1000 + 5)
        return picture, state_at(out, at)


def state_at(out, at_ms):
    """The game's state in the replay's trace at its last delay begun by at_ms."""
    state = None
    with open(os.path.join(out, "trace.jsonl")) as f:
        for line in f:
            entry = json.loads(line)
            if entry["t"] > at_ms:
                break
            if entry["call"] == "delayMs":
                state = entry["state"]
    if state is None:
        raise Failure(f"the replay's trace in {out} has no delay by {at_ms} ms")
    return state


def steps_from(home, state):
    """How many steps the bottom racket stands above home, and the top one below."""
    return ((home["racket1Y"] - state["racket1Y"]) // RACKET_LIFT,
            (state["racket2Y"] - home["racket2Y"]) // RACKET_LIFT)


def go_home(step, home, now, controls, tap):
    """Taps the rackets back to where they stood at home, in steps (step(what,
    action) replays and waits, now() is the state it left), as many taps as
    the replay says they stand from it: a busy machine may lose the keys of a
    full queue or repeat a tap held too long, so further rounds mend that.
    controls maps (racket, direction) to what tap() takes, racket 0 the
    bottom one, direction 1 the way the hold moved it."""
    for attempt in range(5):
        away = steps_from(home, now())
        if away == (0, 0):
            return

        def back():
            for racket, steps in enumerate(away):
                for _ in range(abs(steps)):
                    tap(controls[(racket, -1 if steps > 0 else 1)])

        step("both rackets back" + (f" again {attempt}" if attempt else ""), back)
    away = steps_from(home, now())
    if away != (0, 0):
        raise Failure(f"the rackets stay {away} steps from where they stood")


def first_frames(case):
    """The replay's first two-player frame for either serve, with a seed for each."""
    found = {}
    for seed in range(1, 40):
        _, frames = case.replay(f"seed-{seed}", case.title_script + f'{GAME_MS} "2"\n'
                                f"{GAME_MS + 2000} Esc\n{GAME_MS + 3000} Ctrl+Q\n", seed)
        frame = frame_at(frames, GAME_MS, "the two-player first frame")
        side = serving_side(frame)
        if side is None:
            raise Failure(f"replay seed {seed}: the two-player game's first frame shows no serve")
        found.setdefault(side, (seed, frame, frames))
        if len(found) == 2:
            return found
    raise Failure("the serve's draw came out the same way for 39 seeds")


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


def play_viewport(args, site, viewport):
    name, width, height, ratio = viewport
    log(f"--- {name}, {width}x{height} at {ratio}x, touch ---")
    case = TouchCase(args, viewport)
    sides = first_frames(case)
    _, _, frames = next(iter(sides.values()))
    logo = frame_between(frames, *LOGO_MS, "the logo")
    welcome = frame_between(frames, *WELCOME_MS, "the welcome screen")
    prompt1 = frame_between(frames, *PROMPT1_MS, "the first prompt")
    prompt2 = frame_between(frames, *PROMPT2_MS, "the second prompt")
    menu = frame_between(frames, *MENU_MS, "the menu")

    browser = Browser(case.downloads)
    case.browser, case.driver = browser, browser.driver
    try:
        case.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
        case.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        case.driver.get(site.url + "index.html")
        case.wait_screen(logo, "logo", 15)
        case.driver.execute_script(LOG_PAGE)
        shown = case.driver.execute_script("""
            const c = document.getElementById('screen-canvas').getBoundingClientRect();
            return [c.width, c.height, document.body.classList.contains('touch')];""")
        # As large as the viewport allows: the full width on the phone; on the
        # tablet the height left beside the controls.
        case.check(shown[2], "no touch controls on a touch device")
        case.check(shown[0] >= min(width, 4 / 3 * (height - 300)),
                   f"the screen is only {shown[0]:.0f}x{shown[1]:.0f} in {width}x{height}")
        log(f"the screen is {shown[0]:.0f}x{shown[1]:.0f} CSS pixels")
        go = case.rect("#tc-go")
        case.wait_screen(welcome, "welcome screen", 5, after=lambda: case.tap_point(*go[:2]))
        case.wait_screen(prompt1, "first name prompt", 5, after=lambda: case.tap("Go on (Space)"))

        # The system's keyboard: a tap on the field, its text as input events,
        # Enter and Backspace as keydowns without a code.
        case.tap("Player name (up to 7 characters, Enter ends it)")
        focused = case.driver.execute_script("return document.activeElement.id")
        case.check(focused == "tc-name", f"the name field has no focus but {focused!r}")

        def key(name, vk):
            for kind in ("rawKeyDown", "keyUp"):
                case.cdp("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": "",
                                                    "windowsVirtualKeyCode": vk})

        case.cdp("Input.insertText", {"text": NAME1})
        case.wait_screen(prompt2, "second name prompt", 5, after=lambda: key("Enter", 13))
        # A word the keyboard composes, then a letter taken back.
        for part in ("A", "An", NAME2):
            case.cdp("Input.imeSetComposition", {"text": part, "selectionStart": len(part),
                                                 "selectionEnd": len(part)})
        case.cdp("Input.insertText", {"text": NAME2})
        case.cdp("Input.insertText", {"text": "x"})
        key("Backspace", 8)

        def enter():
            key("Enter", 13)
            # Only then does the game know all of the name: the log begins here.
            case.driver.execute_script("window.qtLog.length = 0;")

        case.wait_screen(menu, "menu", 5, after=enter)
        case.check(case.rect("#tc-name") is None, "the name field stays after the names")

        order = list(sides)
        case.expect(*(sides[side][1] for side in order))
        case.tap("Two players (2)")
        side = order[case.wait_expected("two-player game first frame", 3)]
        seed = sides[side][0]
        log(f"the {side} player serves")
        start = 0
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

        rest, rest_state = sides[side][1], None

        def step(what, action, settle_frames=3):
            nonlocal rest, rest_state
            before = len(case.page_log())
            action()
            sent = case.keys_since(before)
            picture, rest_state = case.wait_rest(start, what, seed, settle_frames + len(sent))
            case.check(picture.rgb != rest.rgb, f"{what}: nothing moved on the canvas")
            rest = picture
            return sent

        def hold(labels, seconds):
            fingers = case.press(*labels)
            time.sleep(seconds)
            case.lift(fingers)

        # The racket that does not serve moves sideways (the server's must
        # stay under the ball, and a busy machine may add repeats); both move
        # up and down below, which taps undo exactly.
        mover, right, left, stop = (("Top", "f", "s", "q") if side == "bottom" else
                                    ("Bottom", "6", "4", "5"))
        sent = step(f"{mover.lower()} racket right",
                    lambda: hold([f"{mover} racket right ({right})"], 0.1))
        # Its key as the finger lands, the stop key as it lifts; a busy
        # machine may hold it long enough for repeats between.
        keys = [(e[3], bool(e[4] & 16)) for e in sent]
        case.check(len(keys) >= 2 and keys[0] == (right, False) and keys[-1] == (stop, False) and
                   all(key == (right, True) for key in keys[1:-1]),
                   f"a touch on right sent {keys}, not {right}, its repeats and {stop}")
        step(f"{mover.lower()} racket left", lambda: hold([f"{mover} racket left ({left})"], 0.1))
        check_untouchable(case)

        # Both at once, long enough to repeat: the bottom racket steps up, the
        # top one down, each a step per key read, and a repeat only as the
        # game looks for a key: the first 250 ms after the touch or later.
        # The two take turns in the queue, so the second's first repeat may
        # wait for the third look: the hold spans four.
        home = rest_state
        sent = step("both rackets held", lambda: hold(["Bottom racket up (8)",
                                                       "Top racket down (d)"], 4 * FRAME_MS / 1000
                                                      + 0.2))
        ups = [e for e in sent if e[3] == "8"]
        downs = [e for e in sent if e[3] == "d"]
        repeats = {e[3] for e in sent if e[4] & 16}
        case.check(len(ups) >= 2 and len(downs) >= 2 and repeats == {"8", "d"},
                   f"holding both sent {[(e[3], e[4]) for e in sent]}: no repeat of each")
        first_up_repeat = next(e[1] for e in ups if e[4] & 16)
        case.check(240 <= first_up_repeat - ups[0][1] <= 250 + FRAME_MS + 300,
                   f"the first repeat came {first_up_repeat - ups[0][1]:.0f} ms after the touch")
        lifted = steps_from(home, rest_state)
        case.check(lifted == (len(ups), len(downs)),
                   f"{len(ups)} ups and {len(downs)} downs read, the rackets moved {lifted}")

        go_home(step, home, lambda: rest_state, {
            (0, -1): "Bottom racket down (2)", (0, 1): "Bottom racket up (8)",
            (1, -1): "Top racket up (e)", (1, 1): "Top racket down (d)"}, case.tap)

        # The serve, then the ball on its way in the replay's frames.
        hit = "Bottom racket hit (Enter)" if side == "bottom" else "Top racket hit (Tab)"
        before = len(case.page_log())
        case.tap(hit)
        lines = case.game_script(start, GAME_MS)
        text, last = case.script(lines, FRAME_MS * 40)
        _, frames = case.replay("hit", text, seed)
        # Any of the frames of the ball's way up or down the court: the replay
        # takes a moment, in which the page plays on.
        flight = [picture for picture in (read_png(path) for t, path in frames
                                          if last + FRAME_MS <= t < last + FRAME_MS * 30)
                  if picture.rgb != rest.rgb]
        if not flight:
            raise Failure("the replay's serve did not happen")
        case.expect(*flight)
        case.wait_expected("the ball in flight after the hit", 10)
        case.check([e[3] for e in case.keys_since(before)] == ["Enter" if side == "bottom"
                                                                else "Tab"], "the hit's key")
        if name == "phone":
            # On the phone the rally runs on to its point, which the other
            # player misses: the picture rests again with the new score.
            _, frames = case.replay("point", case.script(lines, FRAME_MS * 100)[0], seed)
            escape = last + FRAME_MS * 100
            point = frame_between(frames, escape - FRAME_MS * 2, escape, "the point's rest")
            case.check(all(point.rgb != f.rgb for f in flight), "the replay scored no point")
            case.expect(point)
            case.wait_expected("the point scored", FRAME_MS * 100 / 1000 + 15)

        case.wait_screen(menu, "menu after Escape", 5,
                         after=lambda: case.tap("End the game (Escape)"))
        lines = case.game_script(start, GAME_MS)
        case.tap("Leave the game (Ctrl+Q)")
        status = case.exit_status(5)
        case.check(status == "0", f"exit status {status}, expected 0")
        # The replay of every key, Escape included, ends with the same lines.
        text = TITLE_SCRIPT + f'{GAME_MS} "2"\n' + "".join(f"{t} {k}\n" for t, k in lines)
        text += f"{lines[-1][0] + FRAME_MS * 3} Ctrl+Q\n"
        out, _ = case.replay("as-played", text, seed)
        expected = case.read(os.path.join(out, "console.txt")).decode().replace("\r", "")
        got = case.driver.execute_script(
            "return document.getElementById('console-text').textContent")
        case.check(got.splitlines() == expected.splitlines(),
                   f"the page ends with {got!r}, the replay with {expected!r}")
        logged = case.read(os.path.join(out, "tennis.dat")).decode("cp866").splitlines()
        listed = case.driver.execute_script(
            "return [...document.querySelectorAll('#log-lines li')].map(li => li.textContent)")
        case.check(listed == logged, f"the page lists {listed}, the replay logged {logged}")
        if name == "phone":
            case.check(len(logged) == 1, f"the point's game was not logged: {logged}")
        case.check_no_page_errors()
    finally:
        browser.close()
    case.finish()


def main():
    viewports_test_main("web_touch", VIEWPORTS, play_viewport)


if __name__ == "__main__":
    main()
