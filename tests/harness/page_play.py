"""The page played by touch or by pads, with every key it sent replayed: the
page's waits and the keys its controls send are logged, so each key is put
into the replay script at the same place in the game's frames as it reached
the game in the page (TouchCase.game_script); the canvas is then held to the
replay's pictures, a step at a time (TouchCase.wait_rest), up to the serve and
the ball's flight (TouchCase.wait_flight). Needs Selenium, as browser does."""

import json
import os

from .core import Failure, wait_for
from .browser import PageCase
from .images import read_png
from .replay import frame_between, state_at
from .tennis import NAME1, NAME2, read_rules, serve_replays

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
    """A page case in work/NAME for viewport (NAME, CSS width, height, device
    pixel ratio), with the game's numbers (rules) read from its replay."""

    def __init__(self, args, viewport):
        super().__init__(os.path.join(args.work, viewport[0]), args.replay)
        self.viewport = viewport
        self.next_touch_id = 1
        self.speed = 1  # the page's ?speed=N: its waits are 1/N of the replay's
        self.title_script = TITLE_SCRIPT  # the keys up to the menu
        self.rules = read_rules(self.replays)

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

    def sent_since(self, start):
        """What a step sent since log entry start: a list, one a key."""
        return self.keys_since(start)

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
        frame_ms = self.rules.frame_ms
        lines = self.game_script(game_start, GAME_MS)
        text, last = self.script(lines, frame_ms * (settle_frames + 40))
        out, frames = self.replay(what.replace(" ", "-"), text, seed)
        at = last + frame_ms * (settle_frames + 2)
        picture = frame_between(frames, at, at + frame_ms, what)
        self.expect(picture)
        self.wait_expected(what, frame_ms * (settle_frames + 4) / 1000 + 5)
        return picture, state_at(out, at)

    def wait_flight(self, game_start, seed, rest):
        """Once the page has sent the serve's hit: replays the game so far and
        waits for any of the frames of the ball's way up or down the court
        (the replay takes a moment, in which the page plays on); the game's
        script lines and the time of its last key."""
        frame_ms = self.rules.frame_ms
        lines = self.game_script(game_start, GAME_MS)
        text, last = self.script(lines, frame_ms * 40)
        _, frames = self.replay("hit", text, seed)
        flight = [picture for picture in (read_png(path) for t, path in frames
                                          if last + frame_ms <= t < last + frame_ms * 30)
                  if picture.rgb != rest.rgb]
        if not flight:
            raise Failure("the replay's serve did not happen")
        self.expect(*flight)
        self.wait_expected("the ball in flight after the hit", 10)
        return lines, last, flight

    def title_frames(self, frames):
        """The replay's logo, welcome screen, both prompts and the menu."""
        return [frame_between(frames, *span, what) for span, what in (
            (LOGO_MS, "the logo"), (WELCOME_MS, "the welcome screen"),
            (PROMPT1_MS, "the first prompt"), (PROMPT2_MS, "the second prompt"),
            (MENU_MS, "the menu"))]

    def steps_from(self, home, state):
        """How many steps the bottom racket stands above home, and the top one below."""
        lift = self.rules.lift
        return ((home["racket1Y"] - state["racket1Y"]) // lift,
                (state["racket2Y"] - home["racket2Y"]) // lift)


class Steps:
    """The game's steps in the page from log entry start on, each held to the
    replay with seed: rest is the picture the canvas last rested at, state
    the game's state then (None before the first step)."""

    def __init__(self, case, start, seed, rest):
        self.case, self.start, self.seed, self.rest, self.state = case, start, seed, rest, None

    def __call__(self, what, action, settle_frames=3):
        """Does action, then waits for the replay's resting picture, which
        must differ from the last; the keys the action sent (sent_since)."""
        before = len(self.case.page_log())
        action()
        sent = self.case.sent_since(before)
        picture, self.state = self.case.wait_rest(self.start, what, self.seed,
                                                  settle_frames + len(sent))
        self.case.check(picture.rgb != self.rest.rgb, f"{what}: nothing moved on the canvas")
        self.rest = picture
        return sent


def go_home(case, steps, home, controls, tap):
    """Taps the rackets back to where they stood at home, in steps (a
    Steps), as many taps as the replay says they stand from it: a busy
    machine may lose the keys of a full queue or repeat a tap held too long,
    so further rounds mend that. controls maps (racket, direction) to what
    tap() takes, racket 0 the bottom one, direction 1 the way the hold moved
    it."""
    for attempt in range(5):
        away = case.steps_from(home, steps.state)
        if away == (0, 0):
            return

        def back():
            for racket, count in enumerate(away):
                for _ in range(abs(count)):
                    tap(controls[(racket, -1 if count > 0 else 1)])

        steps("both rackets back" + (f" again {attempt}" if attempt else ""), back)
    away = case.steps_from(home, steps.state)
    if away != (0, 0):
        raise Failure(f"the rackets stay {away} steps from where they stood")


def first_frames(case):
    """The replay of the title screens, "2" and Escape for each side with its
    pinned seed: {side: tennis.ServeReplay}, its first frame the game's first."""
    script = case.title_script + f'{GAME_MS} "2"\n{GAME_MS + 2000} Esc\n{GAME_MS + 3000} Ctrl+Q\n'
    return serve_replays(case.replays, case.rules, "seed", script, GAME_MS)
