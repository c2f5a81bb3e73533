#!/usr/bin/env python3
"""Plays the page (build/web) in a real headless Chromium, the way a person
does, and compares what it shows with the replay tool for the same keys.

    run_web.py --site DIR --replay BIN --work DIR

Keys go in through the browser's own input (chromedriver), Cyrillic ones as a
Russian keyboard layout types them. The canvas is read pixel for pixel, the
sound is watched through the page's audio graph, and the downloads land in
DIR/downloads. On a failure the pictures stay in DIR.
"""

import os
import time

from harness import log, wait_for
from harness.browser import ActionChains, Browser, By, Keys, PageCase, Site, page_test_main
from harness.console import text_screen
from harness.images import read_png
from harness.replay import frame_at, frame_between
from harness.tennis import NAME1, NAME2, TitleScript, read_rules, serve_replays

# The same keys for the replay tool; each screen waits long enough in virtual
# time to leave a frame of its own. The second name is first typed wrong and
# wiped with Ctrl+A; Tab in the wall game is a key no racket takes there.
# SERVE is the key of the side that serves.
TITLES = TitleScript(before_names=("", '"Bob" Ctrl+A'))
REPLAY_SCRIPT = f"""\
{TITLES.lines()}5000 "1"
5300 Tab
5600 Esc
7000 "2"
7200 SERVE
50000 Esc
51000 Ctrl+Q
"""
MENU_MS = TITLES.menu_ms(5000)
WALL_FIRST_FRAME_MS = 5000
TWO_PLAYER_FIRST_FRAME_MS = 7000

# Watches what leaves for the speakers: the strongest frequency and its level,
# every 10 ms, from the analyser the page keeps on its output.
START_LISTENING = """
const graph = QuorvalentWeb.audioGraph();
if (!graph) return false;
const analyser = graph.analyser;
analyser.smoothingTimeConstant = 0;
const bins = new Float32Array(analyser.frequencyBinCount);
window.qtHeard = [];
setInterval(() => {
  analyser.getFloatFrequencyData(bins);
  let best = 0;
  for (let i = 1; i < bins.length; ++i) if (bins[i] > bins[best]) best = i;
  window.qtHeard.push([performance.now(), best * graph.ctx.sampleRate / analyser.fftSize,
                       bins[best]]);
}, 10);
return true;
"""
LOUD_DB = -60


class Case(PageCase):
    def __init__(self, args):
        super().__init__(args.work, args.replay)
        self.args = args
        self.rules = read_rules(self.replays)


def tone_runs(heard):
    """The heard samples as runs of one loud frequency, each a dict of start and
    end (ms), hz (the median), and closed once silence or another tone followed."""
    runs = []
    for t, hz, db in heard:
        # Silence is -Infinity, which JSON makes null; what a ramp leaves in
        # the lowest bins is no tone.
        loud = db is not None and db > LOUD_DB and hz >= 50
        last = runs[-1] if runs else None
        # Within two of the analyser's bins (about 22 Hz each) is the same tone.
        if loud and last and not last["closed"] and \
                abs(last["hzs"][0] - hz) <= max(hz * 0.02, 45):
            last["end"] = t
            last["hzs"].append(hz)
            continue
        if last:
            last["closed"] = True
        if loud:
            runs.append({"start": t, "end": t, "hzs": [hz], "closed": False})
    for run in runs:
        run["hz"] = sorted(run["hzs"])[len(run["hzs"]) // 2]
    return runs


def describe_runs(runs):
    return [(round(r["end"] - r["start"]), round(r["hz"])) for r in runs]


def check_layout(case, quiet=False):
    """The canvas at a whole number of device pixels per game pixel, centred."""
    box = case.driver.execute_script("""
        const c = document.getElementById('screen-canvas').getBoundingClientRect();
        const s = document.getElementById('screen').getBoundingClientRect();
        return [c.left - s.left, s.right - c.right, c.top - s.top, s.bottom - c.bottom,
                c.width * devicePixelRatio, c.height * devicePixelRatio];""")
    left, right, top, bottom, w, h = box
    scale = w / 640
    ok = scale >= 1 and scale == int(scale) and h == 480 * scale and \
        abs(left - right) <= 1 and abs(top - bottom) <= 1
    if not quiet:
        case.check(ok, f"canvas not at a whole scale and centred: {box}")
    return ok


def replayed_screens(case):
    """The replay's pictures of the screens the run passes, the game as
    played for each serving side (tennis.ServeReplay), and the console after
    Ctrl+Break."""
    sides = serve_replays(case.replays, case.rules, "as-played", REPLAY_SCRIPT,
                          TWO_PLAYER_FIRST_FRAME_MS)
    frames = sides["top"].frames
    titles = [(frame_between(frames, *TITLES.logo_ms, "the logo"), "logo"),
              (frame_between(frames, *TITLES.welcome_ms, "the welcome screen"),
               "welcome screen"),
              (frame_between(frames, *TITLES.prompt_ms[0], "the first prompt"),
               "first name prompt"),
              (frame_between(frames, *TITLES.prompt_ms[1], "the second prompt"),
               "second name prompt")]
    break_out, _ = case.replay("break", "0 Ctrl+Break\n", 1)
    return {"titles": titles, "menu": frame_between(frames, *MENU_MS, "the menu"),
            "wall": frame_at(frames, WALL_FIRST_FRAME_MS, "the wall game's first frame"),
            "sides": sides,
            "break": case.read(os.path.join(break_out, "console.txt")).decode()}


def load_to_the_logo(case, logo):
    """The page loaded: the logo, the canvas laid out, no sound before a key."""
    started = time.monotonic()
    case.driver.get(case.url)
    case.wait_screen(logo, "logo", 15)
    log(f"from loading the page to the logo: {time.monotonic() - started:.2f} s")
    check_layout(case)
    case.check(case.driver.execute_script("return QuorvalentWeb.audioGraph()") is None,
               "sound started before any key")


def type_the_names(case, screens):
    """Space, Enter, the Cyrillic name as a Russian layout types it, then
    "Bob" wiped with Ctrl+A (which leaves the page alone) and the second
    name: the menu. The sound starts at the first key."""
    titles = screens["titles"]
    case.wait_screen(*titles[1], 5, after=lambda: case.keys(Keys.SPACE))
    case.check(case.driver.execute_script(START_LISTENING), "no sound after the first key")
    case.wait_screen(*titles[2], 5, after=lambda: case.keys(Keys.RETURN))
    case.type_russian(NAME1)
    case.wait_screen(*titles[3], 5, after=lambda: case.keys(Keys.RETURN))
    case.keys("Bob")
    case.ctrl("a")
    case.check_still_on_page("Ctrl+A")
    case.wait_screen(screens["menu"], "menu", 5, after=lambda: case.keys(NAME2, Keys.RETURN))


def save_a_screenshot(case, menu):
    """PrintScreen saves the screen as the canvas has it."""
    case.key_event("PrintScreen", "PrintScreen", 0x2C)
    case.downloaded("quorvalent-0001.png")
    shot = read_png(os.path.join(case.downloads, "quorvalent-0001.png"))
    case.check(shot.rgb == menu.rgb, "quorvalent-0001.png is not the menu the replay draws")


def alt_enter_twice(case):
    """Alt+Enter: the screen fills the display at a whole scale, and back."""
    def alt_enter():
        ActionChains(case.driver).key_down(Keys.ALT).send_keys(Keys.RETURN).key_up(Keys.ALT) \
            .perform()

    alt_enter()
    wait_for(lambda: case.driver.execute_script(
        "return document.fullscreenElement && document.fullscreenElement.id === 'screen'"),
        5, "fullscreen after Alt+Enter")
    wait_for(lambda: check_layout(case, quiet=True), 5, "the canvas laid out in fullscreen")
    alt_enter()
    wait_for(lambda: case.driver.execute_script("return !document.fullscreenElement"), 5,
             "the window again after Alt+Enter")


def pause_then_a_wall_game(case, screens):
    """Pause halts until a key, which is swallowed: the "3" starts no
    training, the "1" then the wall game. Tab, the top racket's hit key, no
    racket takes there, nor does the page; Escape to the menu."""
    case.keys(Keys.PAUSE, "3")
    case.wait_screen(screens["wall"], "wall game first frame", 3, after=lambda: case.keys("1"))
    case.keys(Keys.TAB)
    case.check_still_on_page("Tab")
    case.wait_screen(screens["menu"], "menu after the wall game", 5,
                     after=lambda: case.keys(Keys.ESCAPE))


def serve_to_the_point_tone(case, screens):
    """A two-player game, its first frame one of the replay's; the serving
    side's hit, its beep heard first, then the point tone at its length;
    Escape to the menu. The side that served."""
    sides = screens["sides"]
    order = list(sides)
    case.expect(*(sides[side].first for side in order))
    case.keys("2")
    shown = order[case.wait_expected("two-player game first frame", 3)]
    log(f"the {shown} player serves")
    heard_before = case.driver.execute_script("return window.qtHeard.length")
    case.keys(Keys.TAB if shown == "top" else Keys.RETURN)
    rules = case.rules

    def heard_runs():
        return tone_runs(case.driver.execute_script("return window.qtHeard")[heard_before:])

    def point_tone():
        return [r for r in heard_runs()
                if r["closed"] and abs(r["hz"] - rules.point_tone.hz) < rules.point_tone.hz * 0.02]

    tone = wait_for(point_tone, rules.serves[shown].to_point_ms / 1000 + 15, "the point tone",
                    interval_s=0.25)[0]
    runs = heard_runs()
    log(f"heard (ms, Hz): {describe_runs(runs)}")
    case.check(bool(runs) and abs(runs[0]["hz"] - rules.hit_tone.hz) < 25,
               f"the serve's hit beep was not heard first: {describe_runs(runs)}")
    length_ms = tone["end"] - tone["start"]
    case.check(abs(length_ms - rules.point_tone.ms) <= 120,
               f"the point tone lasted {length_ms:.0f} ms, expected about {rules.point_tone.ms}")
    case.wait_screen(screens["menu"], "menu after the two-player game", 5,
                     after=lambda: case.keys(Keys.ESCAPE))
    return shown


def leave_as_the_replay_does(case, out):
    """The same game in the replay (its folder out): the same log line
    beside the game; after Ctrl+Q status 0, the closing lines on the canvas
    as on the PC's text screen and in the page's console, Play again below,
    and the same tennis.dat to download."""
    expected_console = case.read(os.path.join(out, "console.txt")).decode()
    expected_log = case.read(os.path.join(out, "tennis.dat"))
    case.check(expected_log != b"", "the replay logged no game")
    lines = case.driver.execute_script(
        "return [...document.querySelectorAll('#log-lines li')].map(li => li.textContent)")
    case.check(lines == expected_log.decode("cp866").splitlines(),
               f"the page lists {lines} for tennis.dat, expected {expected_log!r}")
    case.ctrl("q")
    status = case.exit_status(5)
    case.check(status == "0", f"exit status {status}, expected 0")
    closing = expected_console.replace("\r", "").splitlines()
    case.wait_screen(text_screen(closing), "closing screen", 5)
    text = case.driver.execute_script(
        "return document.getElementById('console-text').textContent")
    case.check(text.splitlines() == closing,
               f"the page's console holds {text!r}, expected {expected_console!r}")
    case.check(case.driver.find_element(By.ID, "restart").is_displayed(),
               "no Play again below the closing screen")
    case.driver.find_element(By.ID, "button-log").click()
    got_log = case.downloaded("tennis.dat")
    case.check(got_log == expected_log,
               f"downloaded tennis.dat holds {got_log!r}, expected {expected_log!r}")


def play_again_and_break(case, screens):
    """Play again: a new run with a fresh log, here left with Ctrl+Break's
    button: status 255 and the replay's console after Ctrl+Break."""
    os.remove(os.path.join(case.downloads, "tennis.dat"))
    case.driver.find_element(By.ID, "restart").click()
    wait_for(lambda: case.driver.execute_script("return window.qtExpected === undefined"), 15,
             "the page loaded again")
    case.wait_screen(screens["titles"][0][0], "logo after Play again", 15)
    case.driver.find_element(By.ID, "button-break").click()
    status = case.exit_status(5, "the end of the run after Ctrl+Break")
    case.check(status == "255", f"exit status {status} after Ctrl+Break, expected 255")
    text = case.driver.find_element(By.ID, "console-text").text
    expected = screens["break"].replace("\r", "")
    case.check(text.splitlines() == expected.splitlines(),
               f"after Ctrl+Break the page shows {text!r}, expected {expected!r}")
    case.driver.find_element(By.ID, "button-log").click()
    case.check(case.downloaded("tennis.dat") == b"", "the new run's tennis.dat is not empty")


def check_fetched(case, site):
    """Everything from the page's own server, nothing failed."""
    fetched = case.driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    case.check(all(url.startswith(site.url) for url in fetched),
               f"the page fetched from elsewhere: {fetched}")
    failed = [r for r in site.requests if r[1] not in (200, 304)]
    case.check(not failed, f"requests that failed: {failed}")


def play(args):
    case = Case(args)
    screens = replayed_screens(case)
    site = Site(os.path.abspath(args.site))
    case.url = site.url + "index.html"
    browser = Browser(case.downloads)
    case.browser = browser
    case.driver = browser.driver
    try:
        load_to_the_logo(case, screens["titles"][0][0])
        type_the_names(case, screens)
        save_a_screenshot(case, screens["menu"])
        alt_enter_twice(case)
        pause_then_a_wall_game(case, screens)
        shown = serve_to_the_point_tone(case, screens)
        leave_as_the_replay_does(case, screens["sides"][shown].out)
        play_again_and_break(case, screens)
        check_fetched(case, site)
        case.check_no_page_errors()
    finally:
        browser.close()
        site.close()
    case.finish()


def main():
    page_test_main("web_page", play)


if __name__ == "__main__":
    main()
