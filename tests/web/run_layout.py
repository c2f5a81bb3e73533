#!/usr/bin/env python3
"""The page's layout on every screen, at phone, tablet and desktop sizes, in
Chromium (phone emulation with touch) or in WebKitGTK (the engine of Safari,
its touch controls switched on by their button):

    run_layout.py --site DIR --work DIR [--engine chromium|webkit] [--replay BIN]
                  [--shots DIR]

On each screen from the logo to a game of each kind and the end: nothing is wider than
its panel (scrollWidth <= clientWidth), every control shown is at least
44x44 CSS pixels and inside the window, the help's cells lie inside the
panel, and the court is as large as its place allows, with the touch
controls below it (portrait) or beside it (landscape); with --replay, the
logo, the name prompt and the menu on the canvas pixel for pixel as the
replay tool draws them. Then the settings the page keeps (scale, sound,
speed) across a reload, an earlier run's lines listed, every dvh in the
page's style after a vh, and in WebKit the page loaded again with its server
gone. With --shots, each
size's screenshot of one screen goes there (docs/images holds them). On a
failure the screenshots stay in DIR.
"""

import argparse
import os
import re
import time

from harness import Failure, log, wait_for
from urllib.parse import quote

from harness.browser import (ActionChains, Browser, By, Keys, PageCase, Site, WebKitBrowser,
                             framed_site, require_browser, require_webkit)
from harness.core import Skip, main

# name, CSS width, height, touch (Chromium's phone emulation, phones at 2x), the
# screen kept as the size's screenshot
SIZES = [
    ("phone-portrait", 390, 844, True, "two"),
    ("phone-landscape", 844, 390, True, "two"),
    ("tablet", 1024, 768, True, "wall"),
    ("desktop-800", 800, 600, False, "menu"),
    ("desktop-1400", 1400, 900, False, "wall"),
    ("desktop-2560", 2560, 1440, False, "two"),
]

# What the page shows of itself: overflows, small or stray controls, help
# cells outside the panel, and where the court and the touch bars are.
MEASURE = """
const view = [innerWidth, innerHeight];
const box = (el) => { const r = el.getBoundingClientRect();
                      return [r.left, r.top, r.right, r.bottom]; };
const shown = (el) => { const r = el.getBoundingClientRect();
                        return r.width > 0 && r.height > 0 &&
                               getComputedStyle(el).visibility !== 'hidden'; };
const wide = [];
for (const el of [document.documentElement, document.body,
                  ...document.querySelectorAll('#screen, #controls, #side, #side *, .tc-bar')]) {
  if (shown(el) || el === document.documentElement) {
    if (el.scrollWidth > el.clientWidth + 1) {
      wide.push([el.id || el.tagName, el.scrollWidth, el.clientWidth]);
    }
  }
}
const small = [], outside = [];
for (const el of document.querySelectorAll('button, select, input, summary')) {
  if (!shown(el)) continue;
  const [l, t, r, b] = box(el);
  const name = el.id || el.getAttribute('aria-label') || el.textContent.trim();
  if (r - l < 43.5 || b - t < 43.5) small.push([name, Math.round(r - l), Math.round(b - t)]);
  if (l < -0.5 || r > view[0] + 0.5) outside.push([name, l, r]);
}
const side = document.getElementById('side').getBoundingClientRect();
const cells = [];
for (const cell of document.querySelectorAll('#help td, #help th')) {
  if (!shown(cell)) continue;
  const r = cell.getBoundingClientRect();
  // More lines than words: a column so narrow that words break inside.
  const range = document.createRange();
  range.selectNodeContents(cell);
  const lines = new Set([...range.getClientRects()].map((line) => Math.round(line.top))).size;
  const words = cell.textContent.split(/\s+/).filter((word) => word !== '').length;
  if (r.left < side.left - 0.5 || r.right > side.right + 0.5 || lines > words ||
      cell.scrollWidth > cell.clientWidth + 1) {
    cells.push([cell.textContent, r.left, r.right, side.left, side.right]);
  }
}
const bar = (id) => { const el = document.getElementById(id);
                      return el && shown(el) ? box(el) : null; };
const group = (sel) => { const el = document.querySelector(sel);
                         return el && shown(el) ? box(el) : null; };
return {view, wide, small, outside, cells, canvas: box(document.getElementById('screen-canvas')),
        top: bar('tc-top'), bottom: bar('tc-bottom'),
        move: group('#tc-bottom .tc-group.racket.move'), act: group('#tc-bottom .tc-group.act'),
        touch: document.body.classList.contains('touch'),
        smooth: document.getElementById('screen-canvas').classList.contains('smooth'),
        ratio: devicePixelRatio};
"""


class LayoutCase(PageCase):
    def __init__(self, args):
        super().__init__(os.path.join(args.work, args.engine), args.replay)
        self.engine = args.engine
        self.shots = args.shots
        self.view = None

    def start(self, site):
        if self.engine == "webkit":
            self.browser = WebKitBrowser()
            self.driver = self.browser.driver
            self.driver.set_window_size(2600, 1600)
        else:
            self.browser = Browser(self.downloads)
            self.driver = self.browser.driver
        self.site_url = site.url
        self.url = site.url + "index.html"

    def size(self, width, height, touch):
        if self.engine == "webkit":
            self.view = (width, height)
            return
        self.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2 if touch and width < 900 else 1,
            "mobile": touch})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def resize(self, width, height):
        """The loaded page's room, as a window resized to width x height."""
        if self.engine == "webkit":
            self.driver.switch_to.default_content()
            frame = self.driver.find_element(By.TAG_NAME, "iframe")
            self.driver.execute_script("arguments[0].width = arguments[1];"
                                       "arguments[0].height = arguments[2];", frame, width, height)
            self.driver.switch_to.frame(frame)
        else:
            self.size(width, height, False)
        wait_for(lambda: self.driver.execute_script("return [innerWidth, innerHeight]")
                 == [width, height], 5, f"the page at {width}x{height}")

    def load(self, page="index.html"):
        if self.engine == "webkit":
            # The page in a frame of the size asked for; the driver in the frame.
            self.driver.switch_to.default_content()
            self.driver.get(self.site_url + f"frame.html?w={self.view[0]}&h={self.view[1]}"
                            f"&page={quote(page)}")
            frame = wait_for(lambda: self.driver.find_elements(By.TAG_NAME, "iframe"), 10,
                             "the frame")[0]
            self.driver.switch_to.frame(frame)
            wait_for(lambda: self.driver.execute_script(
                "return document.readyState === 'complete'"), 20, "the page in the frame")
            self.driver.execute_script("window.focus()")
        else:
            self.driver.get(self.site_url + page)
        wait_for(lambda: self.driver.execute_script(
            "return document.body.dataset.screen === 'title'"), 20, "the logo")

    def screen(self):
        return self.driver.execute_script("return document.body.dataset.screen")

    def go(self, keys, screen):
        ActionChains(self.driver).send_keys(*keys).perform()
        wait_for(lambda: self.screen() == screen, 10, f"the screen {screen}")

    def shot(self, name):
        path = self.path(name + ".png")
        if self.engine == "webkit":
            # The whole window: the frame at its top left.
            self.driver.switch_to.default_content()
            self.driver.save_screenshot(path)
            self.driver.switch_to.frame(self.driver.find_element(By.TAG_NAME, "iframe"))
        else:
            self.driver.save_screenshot(path)
        return path


def settled(case):
    """What MEASURE finds once two looks in a row agree: the screen's
    controls appear with it, and the layout follows a frame later."""
    seen = [None]

    def same():
        now = case.driver.execute_script(MEASURE)
        before, seen[0] = seen[0], now
        return now if now == before else None

    return wait_for(same, 5, "the layout at rest", interval_s=0.05)


def check_screen(case, name, touch, screen):
    """The layout checks on the screen shown now; what was measured."""
    m = settled(case)
    where = f"{name}, {screen}"
    case.check(not m["wide"], f"{where}: wider than their panel: {m['wide']}")
    case.check(not m["small"], f"{where}: controls under 44x44 px: {m['small']}")
    case.check(not m["outside"], f"{where}: controls outside the window: {m['outside']}")
    case.check(not m["cells"], f"{where}: help cells outside the panel: {m['cells']}")
    width, height = m["view"]
    left, top, right, bottom = m["canvas"]
    court_w, court_h = right - left, bottom - top
    case.check(abs(court_w * 3 - court_h * 4) < 3, f"{where}: the court is {court_w}x{court_h}")
    case.check(m["touch"] == touch, f"{where}: touch controls {'off' if touch else 'on'}")
    if touch and screen in ("wall", "two", "training"):
        if height > width:
            # Portrait: the court full width, the controls below (player 2's above).
            case.check(abs(court_w - width) < 1, f"{where}: the court is {court_w} wide of {width}")
            case.check(m["bottom"] and m["bottom"][1] >= bottom - 0.5,
                       f"{where}: player 1's controls not below the court: {m['bottom']}")
            if screen == "two":
                case.check(m["top"] and m["top"][3] <= top + 0.5,
                           f"{where}: player 2's controls not above the court: {m['top']}")
        else:
            # Landscape: the court as tall as the room beside the two columns.
            room = min(height, (width - 2 * max(162, 0.19 * width)) * 3 / 4)
            case.check(court_h >= room - 2, f"{where}: the court is {court_h:.0f} high, room "
                                            f"for {room:.0f}")
            if screen == "two":
                case.check(m["top"] and m["top"][2] <= left + 0.5 and m["bottom"] and
                           m["bottom"][0] >= right - 0.5,
                           f"{where}: player 2's controls not left of the court and player "
                           f"1's not right of it: {m['top']}, {m['canvas']}, {m['bottom']}")
            else:
                case.check(m["move"] and m["move"][2] <= left + 0.5 and m["act"] and
                           m["act"][0] >= right - 0.5,
                           f"{where}: the moves not left of the court and the hits not "
                           f"right of it: {m['move']}, {m['canvas']}, {m['act']}")
    return m


def walk(case, name, width, height, touch, keep):
    """Every screen from the logo to each game, checked; the screenshot of keep."""
    log(f"--- {name}: {width}x{height}{', touch' if touch else ''} ---")
    case.size(width, height, touch)
    case.load()
    if touch and case.engine == "webkit" and not case.driver.execute_script(
            "return document.body.classList.contains('touch')"):
        # No touch device here: the page's own switch (narrower than 640 it is on).
        case.driver.find_element(By.ID, "button-touch").click()
    shots = {}

    def at(screen):
        if screen in case.pictures:
            # The game's own picture, whatever the page around it.
            case.expect(case.pictures[screen])
            case.wait_expected(f"{name}: the {screen} screen", 10)
        check_screen(case, name, touch, screen)
        if screen == keep:
            shots[screen] = case.shot(f"{name}-{screen}")

    at("title")
    case.go([Keys.SPACE, Keys.SPACE], "names")
    at("names")
    if touch and width > height:
        check_name_in_view(case, name)
    case.go(["A", Keys.RETURN, "B", Keys.RETURN], "menu")
    at("menu")
    for key, screen in (("1", "wall"), ("2", "two"), ("3", "training")):
        case.go([key], screen)
        at(screen)
        if screen == "two" and not touch and width == 1400:
            check_help_widths(case)
        if screen == "wall" and touch and width > height:
            check_page_button(case, name)
        case.go([Keys.ESCAPE], "menu")
    # The end: the closing text screen, its line and "Play again".
    ActionChains(case.driver).key_down(Keys.CONTROL).send_keys("q").key_up(Keys.CONTROL).perform()
    status = case.exit_status(10)
    case.check(status == "0", f"{name}: exit status {status} after Ctrl+Q")
    at("end")
    if case.shots:
        os.makedirs(case.shots, exist_ok=True)
        for screen, path in shots.items():
            os.replace(path, os.path.join(case.shots, f"page-{name}.png"))


def check_help_widths(case):
    """The two-player help, the longest, fits its panel at every window width."""
    for width in range(800, 2561, 160):
        case.resize(width, 900)
        m = settled(case)
        case.check(not m["wide"] and not m["cells"],
                   f"{width}x900: wider than their panel: {m['wide']}; help cells outside it: "
                   f"{m['cells']}")
    case.resize(1400, 900)


def check_page_button(case, name):
    """In landscape the court and its controls fill the window: a swipe that
    starts between the controls scrolls the page (one on the court does
    not), and the menu button beside them brings the toolbar into view."""
    if case.engine == "chromium":
        gap = case.driver.execute_script("""
            for (let y = innerHeight - 5; y > 170; y -= 10) {
              const el = document.elementFromPoint(5, y);
              if (el && !el.closest('button, canvas, #screen-fit')) return y;
            }
            return null;""")
        case.check(gap is not None, f"{name}: no gap beside the controls at the left edge")
        court = case.driver.execute_script(
            "const r = document.getElementById('screen-canvas').getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];")
        for (x, y), scrolls in (((5, gap), True), (court, False)):
            if y is None:
                continue
            # A finger's drag, 165 px up from there (Chromium's synthesized
            # touch scroll gesture scrolls nothing here).
            case.cdp("Input.dispatchTouchEvent", {"type": "touchStart",
                                                  "touchPoints": [{"x": x, "y": y}]})
            for step in range(1, 12):
                case.cdp("Input.dispatchTouchEvent", {
                    "type": "touchMove", "touchPoints": [{"x": x, "y": y - step * 15}]})
                time.sleep(0.016)
            case.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            if scrolls:
                try:
                    wait_for(lambda: case.driver.execute_script("return scrollY > 20"), 3,
                             "the page scrolled")
                except Failure:
                    pass  # said below
            else:
                # Nothing to wait for: a scroll would have begun by now.
                time.sleep(0.3)
            scrolled = case.driver.execute_script("return scrollY")
            case.check((scrolled > 20) == scrolls,
                       f"{name}: a swipe at ({x:.0f}, {y:.0f}) scrolled the page by {scrolled}")
            case.driver.execute_script("scrollTo(0, 0)")
    case.driver.execute_script("document.getElementById('tc-page').click()")
    wait_for(lambda: case.driver.execute_script("""
        const r = document.getElementById('controls').getBoundingClientRect();
        return r.top > -1 && r.bottom < innerHeight + 1;"""), 5,
        f"{name}: the toolbar in view after the menu button")
    case.driver.execute_script("scrollTo(0, 0)")


def check_name_in_view(case, name):
    """A keyboard that covers the page's lower part (visualViewport smaller
    than the window, as Safari leaves it) does not hide the name field."""
    field = case.driver.find_element(By.ID, "tc-name")
    case.driver.execute_script("arguments[0].focus()", field)
    moved = case.driver.execute_script("""
        const real = window.visualViewport;
        if (!real) return null;
        const owner = Object.getOwnPropertyDescriptor(window, 'visualViewport') ? window
            : Window.prototype;
        const original = Object.getOwnPropertyDescriptor(owner, 'visualViewport');
        const covered = {offsetTop: 0, height: 120, addEventListener() {}};
        Object.defineProperty(owner, 'visualViewport', {get: () => covered, configurable: true});
        real.dispatchEvent(new Event('resize'));
        const row = document.getElementById('tc-name').parentElement.getBoundingClientRect();
        Object.defineProperty(owner, 'visualViewport', original);
        document.getElementById('tc-name').blur();
        return [row.top, row.bottom];""")
    if moved is None:
        return
    case.check(moved[0] >= -0.5 and moved[1] <= 120.5,
               f"{name}: with 120 px left above the keyboard the name field is at {moved}")
    case.check(case.driver.execute_script(
        "return document.getElementById('tc-name').parentElement.style.transform") == "",
        f"{name}: the name field stays moved once the keyboard is gone")


def check_no_fullscreen(case):
    """Where the browser has no page fullscreen (an iPhone) the button is
    gone and the help says what to do instead."""
    case.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": """
        for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) {
          Object.defineProperty(Document.prototype, name, {get: () => false});
        }"""})
    case.size(390, 844, True)
    case.load()
    state = case.driver.execute_script("""
        return [document.getElementById('button-fullscreen').offsetParent === null,
                document.getElementById('no-fullscreen').offsetParent !== null];""")
    case.check(state == [True, True],
               f"without fullscreen: button hidden, help shown: {state}, expected both")


def check_settings(case):
    """Scale, sound and speed, chosen in the toolbar, are there after a reload."""
    log("--- the settings kept ---")
    case.size(1400, 900, False)
    case.load()
    choose = """const c = document.getElementById(arguments[0]); c.value = arguments[1];
                c.dispatchEvent(new Event('change'));"""
    measure = """const c = document.getElementById('screen-canvas').getBoundingClientRect();
                 const f = document.getElementById('screen-fit').getBoundingClientRect();
                 return [c.width, c.height, f.width, f.height,
                         document.getElementById('screen-canvas').classList.contains('smooth')];"""
    w, h, room_w, room_h, _ = case.driver.execute_script(measure)
    case.check(w == 640 and h == 480, f"whole scale at 1400x900: {w}x{h}")
    # The sound starts with the first key, on by default.
    ActionChains(case.driver).send_keys(Keys.SPACE).perform()
    level = wait_for(lambda: case.driver.execute_script(
        "const a = QuorvalentWeb.audioGraph(); return a ? [a.master.gain.value] : null"),
        5, "the page's sound after the first key")
    case.check(level == [1], f"with the sound on its level is {level}")
    case.driver.execute_script(choose, "scale", "fit")
    wait_for(lambda: case.driver.execute_script(measure)[0] > 640, 5, "the court to fill the room")
    w, h, room_w, room_h, smooth = case.driver.execute_script(measure)
    case.check(abs(w - min(room_w, room_h * 4 / 3)) < 1 and not smooth,
               f"Fit: {w}x{h} in {room_w}x{room_h}, smooth {smooth}: not all the room, sharp")
    case.driver.find_element(By.ID, "button-sound").click()
    case.load()
    w, _, room_w, room_h, _ = case.driver.execute_script(measure)
    case.check(abs(w - min(room_w, room_h * 4 / 3)) < 1, f"after a reload the scale is {w} wide")
    state = case.driver.execute_script("""
        return [document.getElementById('scale').value,
                document.getElementById('button-sound').getAttribute('aria-pressed')];""")
    case.check(state == ["fit", "false"], f"after a reload scale and sound are {state}")
    # The tones go nowhere: the sound's last stage stays at nothing.
    ActionChains(case.driver).send_keys(Keys.SPACE).perform()
    level = wait_for(lambda: case.driver.execute_script(
        "const a = QuorvalentWeb.audioGraph(); return a ? [a.master.gain.value] : null"),
        5, "the page's sound")
    case.check(level == [0], f"with the sound off its level is {level}")
    # The speed is a new run: the page loads again at that pace, and the next
    # visit without ?speed has it too.
    case.driver.execute_script(choose, "speed", "3")
    wait_for(lambda: "speed=3" in case.driver.execute_script("return location.href"), 10,
             "the new run at speed 3")
    case.load()
    chosen = case.driver.execute_script("return document.getElementById('speed').value")
    case.check(chosen == "3", f"the next visit's speed is {chosen}")
    case.driver.execute_script(
        "Object.keys(localStorage).forEach((k) => localStorage.removeItem(k))")


def check_earlier_runs(case):
    """A run kept from an earlier visit, as the page stores one (its bytes in
    CP866, one character a byte), is listed with its lines decoded."""
    log("--- an earlier run ---")
    line = "Выиграл Ann, счёт 15:3"
    stored = list((line + "\r\n").encode("cp866"))
    case.driver.execute_script("""
        localStorage.setItem('quorvalent-tennis.run.1767225600000.test',
                             String.fromCharCode(...arguments[0]));""", stored)
    case.load()
    listed = wait_for(lambda: case.driver.execute_script("""
        const runs = [...document.querySelectorAll('#results-runs > li')];
        return runs.length ? runs.map((li) => [...li.querySelectorAll('ol li')]
                                         .map((l) => l.textContent)) : null;"""),
                      5, "the earlier run listed")
    case.check(listed == [[line]], f"the earlier run lists {listed}, expected [[{line!r}]]")
    case.driver.execute_script(
        "Object.keys(localStorage).forEach((k) => localStorage.removeItem(k))")


def check_offline(case, site):
    """WebKit keeps the page for playing with no network too: once its
    service worker is in charge, the page loads with the server gone."""
    log("--- offline ---")
    case.driver.switch_to.default_content()
    case.driver.get(case.url)
    wait_for(lambda: case.driver.execute_script(
        "return navigator.serviceWorker.controller !== null"), 20,
        "the service worker in charge of the page")
    site.close()
    case.driver.refresh()
    wait_for(lambda: case.driver.execute_script(
        "return document.body.dataset.screen === 'title'"), 20, "the logo with no server")
    if "title" in case.pictures:
        case.expect(case.pictures["title"])
        case.wait_expected("the logo offline", 10)


def check_dvh_fallbacks(case, site_dir):
    """Browsers without dvh drop a declaration with it: each comes after the
    same property in vh."""
    for file in ("index.html", "game.js"):
        with open(os.path.join(site_dir, file), encoding="utf-8") as f:
            # (game.js holds the controls' style as a string with its line ends escaped.)
            text = f.read().replace("\\n", "\n")
        for match in re.finditer(r"([a-z-]+):\s*([^;{}]*\bdvh\b|[^;{}]*\ddvh)[^;{}]*;", text):
            prop = match.group(1)
            before = text[:match.start()].rstrip()
            last = re.search(r"([a-z-]+):\s*([^;{}]*);$", before)
            ok = (last is not None and last.group(1) == prop and "vh" in last.group(2) and
                  "dvh" not in last.group(2))
            case.check(ok, f"{file}: {match.group(0)!r} has no vh fallback before it")


# The title screens to the menu, as the layout's walk types them.
TITLE_SCRIPT = """\
1000 Space
2000 Space
3000 "A" Enter
4000 "B" Enter
6000 Ctrl+Q
"""


def replay_pictures(case):
    """The replay tool's logo, first name prompt and menu, to compare with."""
    if case.replays is None:
        return {}
    _, frames = case.replay("titles", TITLE_SCRIPT)
    return {screen: case.frame_between(frames, start, end, f"the {screen} screen")
            for screen, start, end in (("title", 0, 1000), ("names", 2000, 3000),
                                       ("menu", 4000, 6000))}


def run(args):
    if args.engine == "webkit":
        require_webkit()
    else:
        require_browser()
    case = LayoutCase(args)
    case.pictures = replay_pictures(case)
    check_dvh_fallbacks(case, args.site)
    folder = os.path.abspath(args.site)
    site = Site(framed_site(folder, case.work) if args.engine == "webkit" else folder)
    try:
        case.start(site)
        for name, width, height, touch, keep in SIZES:
            walk(case, name, width, height, touch, keep)
        check_settings(case)
        check_earlier_runs(case)
        if args.engine == "chromium":
            check_no_fullscreen(case)
            case.check_no_page_errors()
        else:
            # (Chromium's offline copy has a test of its own.)
            check_offline(case, site)
    finally:
        if case.browser is not None:
            case.browser.close()
        site.close()
    case.finish()


def parse():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the folder scripts/web builds")
    parser.add_argument("--work", required=True)
    parser.add_argument("--engine", choices=("chromium", "webkit"), default="chromium")
    parser.add_argument("--replay", help="the replay tool, whose title screens the page's match")
    parser.add_argument("--shots", help="where each size's screenshot goes")
    return parser.parse_args()


if __name__ == "__main__":
    arguments = parse()

    def body():
        if not os.path.isfile(os.path.join(arguments.site, "index.html")):
            raise Skip(f"no page in {arguments.site}: scripts/web builds it")
        run(arguments)

    main(f"web_layout_{arguments.engine}", body)
