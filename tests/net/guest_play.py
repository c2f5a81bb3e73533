#!/usr/bin/env python3
"""A guest at a distance, for real: the host (quorvalent-record --host, so
that its queued keys are written down) under Xvfb on 127.0.0.1 and a port
it picks, and the guest's page in headless Chromium, opened from the link
the host printed. The guest types the second name and plays the top racket
of a two-player point while a watcher's page follows in another tab; the
host's keyboard does the rest and leaves with Ctrl+Q. Then:

- the guest's and the watcher's canvases equal the host's window at rest,
  pixel for pixel;
- the guest heard the point's tone and shows the host's closing lines;
- the host's key script holds the guest's keys, and its replay gives the
  host's tennis.dat, closing lines and last picture;
- the guest's touch button held for a while moved its racket frame after
  frame, and let go, the racket moved at most one step more.

    guest_play.py --record BIN --replay BIN --work DIR [--relay BIN] [--run-with PROGRAM]

With --relay, the same through a quorvalent-relay on 127.0.0.1: the host
listens on nothing and both connect out to the relay. With --run-with
(scripts/wine-run), the host is the Windows build's recorder under Wine,
and the relay the Windows build's too.
"""

import argparse
import json
import os
import re
import subprocess

import harness
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from harness import Failure, log, wait_for
from harness.browser import Browser, require_browser
from harness.images import diff_image, diff_pixels, read_png, write_png
from harness.tennis import NAME1, looks_like_menu, read_rules, serving_side
from harness.x11 import Game, XServer

GUEST_NAME = "Ann"

# One scripted pad (the Gamepad API's standard mapping) with its A button.
PAD = """
const pad = {index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
             axes: [0, 0, 0, 0],
             buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => [pad]});
const plugged = new Event('gamepadconnected');
plugged.gamepad = pad;
window.dispatchEvent(plugged);
window.qtPad = (down) => { pad.buttons[0] = {pressed: down, touched: down, value: down ? 1 : 0}; };
"""


def body(args):
    require_browser()
    case = harness.Case(args.work)
    replays = harness.replay.Replays(args.replay, case.work)
    rules = read_rules(replays)
    rundir = case.path("run")
    os.makedirs(rundir)
    keys_path = case.path("host.keys")
    relay = None
    hosting = ["--host", "127.0.0.1:0"]
    if args.relay:
        relay = subprocess.Popen([*([args.run_with] if args.run_with else []), args.relay,
                                  "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
        relay_port = re.search(r"listening on port (\d+)", relay.stdout.readline()).group(1)
        log(f"the relay listens on port {relay_port}")
        hosting = ["--relay", f"127.0.0.1:{relay_port}"]
    room = r"(?:room=[0-9a-f]{32}&)?"
    with XServer() as x:
        host_args = ["--speed", "4", *hosting, keys_path]
        if args.run_with:
            game = Game(args.run_with, rundir, xserver=x, args=[args.record, *host_args])
        else:
            game = Game(args.record, rundir, xserver=x, args=host_args)
        browser = None
        try:
            link = wait_for(lambda: (re.search(rf"http://127\.0\.0\.1:\d+/#{room}join=[0-9a-f]{{32}}",
                                               game.stderr()) or [None])[0],
                            30, "the join link on the host's standard error")
            watch_link = wait_for(lambda: (re.search(
                rf"http://127\.0\.0\.1:\d+/#{room}watch=[0-9a-f]{{32}}", game.stderr()) or [None])[0],
                30, "the watch link on the host's standard error")
            log(f"the host invites: {link}, and watchers: {watch_link}")
            browser = Browser(case.path("downloads"))
            page = browser.driver
            page.get(watch_link)
            watcher = page.current_window_handle
            page.switch_to.new_window("tab")
            page.get(link)
            game.wait_window()
            logo = game.wait_picture()
            wait_for(lambda: browser.canvas().rgb == logo.rgb, 30, "the logo on the guest's page")
            log("the guest sees the logo, pixel for pixel")
            # The guest's pad leaves the logo: A is Space there.
            page.execute_script(PAD)
            page.execute_script("window.qtPad(true)")
            game.wait_changed(logo, "the welcome screen")
            page.execute_script("window.qtPad(false)")
            log("the guest's pad took the host past the logo")
            game.key("Return")
            prompt = game.wait_picture()
            game.type_text(NAME1)
            game.wait_changed(prompt, "the first name's echo")
            game.key("Return")
            game.wait_changed(prompt, "the second name's prompt")
            # The second name is the guest's, typed on its page.
            def guest_keys(*keys):
                ActionChains(page).send_keys(*keys).perform()

            guest_keys(GUEST_NAME, Keys.ENTER)
            wait_for(lambda: looks_like_menu(game.screenshot()), 30, "the menu after the guest's name")
            log("the guest's name took the host to the menu")

            game.key("2")
            side = wait_for(lambda: serving_side(game.screenshot(), rules), 30, "a serve position")
            log(f"the {side} player serves")
            if side == "top":
                guest_keys("s")  # the guest moves its racket, and the ball with it
                guest_keys(Keys.TAB)
            else:
                game.key("Return")
                guest_keys("s", "s")
            point_hz = str(rules.point_tone.hz)
            wait_for(lambda: point_hz in (page.execute_script("return document.body.dataset.tones")
                                          or ""), 60, "the point's tone on the guest's page")
            log("the guest heard the point's tone")
            # The guest's racket right, held on its touch button: the host
            # repeats it as its game reads, and stops it on the release.
            right = page.find_element(By.XPATH, "//div[@id='controls']/button[text()='▶']")
            ActionChains(page).click_and_hold(right).pause(HOLD_S).release().perform()
            log(f"the guest held its racket's right button {HOLD_S} s")
            game.key("Escape")
            wait_for(lambda: looks_like_menu(game.screenshot()), 30, "the menu after the point")
            rest = game.wait_still()
            wait_for(lambda: browser.canvas().rgb == rest.rgb, 30,
                     "the guest's canvas equal to the host's window at rest")
            log("the guest's canvas is the host's window, pixel for pixel")
            page.switch_to.window(watcher)
            wait_for(lambda: browser.canvas().rgb == rest.rgb, 30,
                     "the watcher's canvas equal to the host's window at rest")
            case.check(page.execute_script(
                "return document.getElementById('controls').children.length") == 0,
                "the watcher's page shows controls")
            log("the watcher's canvas is the host's window too, with no controls")
            player = [h for h in page.window_handles if h != watcher][0]
            page.switch_to.window(player)
            game.key("ctrl+q")
            status = game.wait_exit(30)
            wait_for(lambda: page.execute_script("return document.body.dataset.closed"), 30,
                     "the closing lines on the guest's page")
            closing = page.execute_script("return document.getElementById('closing').textContent")
        finally:
            if browser is not None:
                browser.close()
            game.stop()
            if relay is not None:
                relay.terminate()
                relay.wait(10)

    stdout = game.stdout()
    case.check(status == 0, f"the host's exit status {status}, expected 0; "
                            f"stderr: {game.stderr()[-600:]!r}")
    case.check(closing == stdout.decode(), f"the guest shows {closing!r}, the host wrote {stdout!r}")
    with open(keys_path, encoding="utf-8") as f:
        recorded = f.read()
    # Keys of one moment share a line: "nn" Enter.
    typed = "".join(re.findall(r'"([^"]*)"', recorded))
    case.check(GUEST_NAME in typed, f"the host's key script lacks the guest's name: {typed!r}")
    case.check(re.search(r"^\d+ Space$", recorded, re.M) is not None,
               "the host's key script lacks the Space of the guest's pad")
    case.check(("Tab" in recorded) if side == "top" else (typed.count("s") >= 1),
               "the host's key script lacks the guest's racket keys")
    seeds = re.findall(r"^# seed: (\d+)$", recorded, re.M)
    if len(seeds) != 1:
        raise Failure(f"the script names {len(seeds)} seeds, expected 1")
    out, frames = replays.file("host", keys_path, int(seeds[0]))
    with open(os.path.join(out, "tennis.dat"), "rb") as f:
        replay_log = f.read()
    with open(os.path.join(out, "console.txt"), "rb") as f:
        replay_console = f.read()
    with open(os.path.join(rundir, "tennis.dat"), "rb") as f:
        host_log = f.read()
    case.check(host_log.startswith("Выиграл ".encode("cp866")),
               f"the host's tennis.dat holds {host_log!r}, expected the point's line")
    case.check(replay_log == host_log,
               f"the replay's tennis.dat {replay_log!r}, the host's {host_log!r}")
    case.check(replay_console == stdout,
               f"the replay's console {replay_console!r}, the host's {stdout!r}")
    check_hold(case, recorded, out)
    waits = [path for _, path in frames if path.endswith("-wait.png")]
    # The last wait for a key: the menu the host left with Ctrl+Q.
    replay_rest = read_png(waits[-1])
    diff = diff_pixels(rest, replay_rest)
    if diff:
        write_png(case.path("rest-diff.png"), diff_image(rest, replay_rest))
    case.check(not diff, f"the replay's menu differs from the host's in {len(diff)} pixels")
    case.finish()


HOLD_S = 1.5


def check_hold(case, recorded, out):
    """From the replay's trace: the top racket moved while its right was held,
    and at most one step after the stop its release sent ("q")."""
    stops = [int(t) for t, keys in re.findall(r'^(\d+) (.*)$', recorded, re.M)
             if "q" in "".join(re.findall(r'"([^"]*)"', keys))]
    if not stops:
        raise Failure("the host's key script lacks the stop of the guest's held button")
    rights = [int(t) for t, keys in re.findall(r'^(\d+) (.*)$', recorded, re.M)
              if "f" in "".join(re.findall(r'"([^"]*)"', keys))]
    with open(os.path.join(out, "trace.jsonl")) as f:
        delays = [(e["t"], e["state"]["racket2X"]) for e in map(json.loads, f)
                  if e["call"] == "delayMs"]
    held = [x for t, x in delays if min(rights) <= t <= stops[-1]]
    after = [x for t, x in delays if t > stops[-1]]
    moves_held = sum(1 for a, b in zip(held, held[1:]) if a != b)
    moves_after = sum(1 for a, b in zip(after, after[1:]) if a != b)
    log(f"the held button: {len(rights)} right keys, {moves_held} steps while held, "
        f"{moves_after} after its release")
    case.check(len(rights) >= 3 and moves_held >= 3,
               f"the held button moved the racket {moves_held} steps with {len(rights)} keys")
    case.check(moves_after <= 1, f"after the release the racket moved {moves_after} steps")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--record", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--relay", help="quorvalent-relay: play through it")
    parser.add_argument("--run-with", help="a program that runs the host (scripts/wine-run)")
    args = parser.parse_args()
    args.record, args.replay = os.path.abspath(args.record), os.path.abspath(args.replay)
    args.relay = args.relay and os.path.abspath(args.relay)
    args.run_with = args.run_with and os.path.abspath(args.run_with)
    harness.main("guest-play", lambda: body(args))


if __name__ == "__main__":
    main()
