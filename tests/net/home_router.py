#!/usr/bin/env python3
"""A host behind a home router: the host in a namespace of its own behind a
router namespace that masquerades what goes out (nftables) and lets nothing
in that does not answer it, and the guest outside, where a quorvalent-relay
listens too. Each program in its Xvfb, the guest a desktop guest:

- a guest that joins the host's own link cannot reach the home's address,
  nor the router's with the host's port, and says it cannot join; inside
  the home the host answers;
- a host started with --relay reaches the relay through the router, and the
  guest that joins its link sees the host's logo pixel for pixel and takes
  it on to the welcome screen with a key of its own.

Root only (network namespaces): skipped otherwise, with the reason.

    home_router.py --tennis BIN --relay BIN --work DIR
"""

import argparse
import os
import re
import subprocess

import harness
from harness import Failure, log, netns, wait_for
from harness.x11 import Game, XServer


def join_link(host, address):
    pattern = re.escape(f"http://{address}:") + r"\d+/#(room=[0-9a-f]{32}&)?join=[0-9a-f]{32}"
    return wait_for(lambda: (re.search(pattern, host.stderr()) or [None])[0], 30,
                    "the join link on the host's standard error")


def body(args):
    case = harness.Case(args.work)
    for name in ("direct", "relayed", "guest", "refused"):
        os.makedirs(case.path(name, "run"))
    with netns.HomeRouter() as home, XServer() as x, XServer() as y:
        nets = home.nets
        games, relay = [], None
        try:
            # Straight to the host: the link names the home's address, which
            # the router does not let in.
            direct = Game(args.tennis, case.path("direct", "run"), xserver=x,
                          args=["--host", "0.0.0.0:0"], prefix=nets.prefix("home"))
            games.append(direct)
            link = join_link(direct, home.HOME)
            log(f"the host's own link: {link[:40]}…")
            port = re.search(r":(\d+)/", link).group(1)
            for n, tried in enumerate((link, link.replace(home.HOME, home.OUTSIDE))):
                refused = Game(args.tennis, case.path("refused", "run"), xserver=y,
                               args=["--join", tried], prefix=nets.prefix("out"))
                games.append(refused)
                status = refused.wait_exit(30)
                case.check(status != 0, f"a guest joined the host behind the router at {tried}")
                case.check("cannot join" in refused.stderr(),
                           f"the refused guest's message: {refused.stderr()[-300:]!r}")
                log(f"joined straight, the guest says: {refused.stderr().strip()[-120:]}")
            # It was the router: on the home's side of it the host answers.
            inside = subprocess.run(
                nets.prefix("router") + ["python3", "-c", "import socket,sys;"
                                         "socket.create_connection((sys.argv[1],"
                                         "int(sys.argv[2])),timeout=10).close()",
                                         home.HOME, port], capture_output=True, text=True,
                timeout=30)
            case.check(inside.returncode == 0,
                       f"the host did not answer inside its home: {inside.stderr[-300:]!r}")
            direct.terminate()

            relay = subprocess.Popen(nets.prefix("out") + [args.relay, "--listen",
                                                           f"{home.OUT}:0"],
                                     stdout=subprocess.PIPE, text=True)
            port = re.search(r"listening on port (\d+)", relay.stdout.readline()).group(1)
            host = Game(args.tennis, case.path("relayed", "run"), xserver=x,
                        args=["--relay", f"{home.OUT}:{port}"], prefix=nets.prefix("home"))
            games.append(host)
            link = join_link(host, home.OUT)
            host.wait_window()
            guest = Game(args.tennis, case.path("guest", "run"), xserver=y,
                         args=["--join", link], prefix=nets.prefix("out"))
            games.append(guest)
            guest.wait_window()
            logo = host.wait_picture()
            wait_for(lambda: guest.screenshot().rgb == logo.rgb, 30,
                     "the host's logo in the guest's window")
            log("through the relay the guest's window shows the host's logo, pixel for pixel")
            guest.key("space")
            host.wait_changed(logo, "the welcome screen after the guest's key")
            wait_for(lambda: guest.screenshot().rgb == host.wait_picture().rgb, 30,
                     "the welcome screen in the guest's window")
            log("the guest's key took the host on, and its window followed")
        finally:
            for game in games:
                game.stop()
            if relay is not None:
                relay.terminate()
                relay.wait(10)
    case.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tennis", required=True)
    parser.add_argument("--relay", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.tennis, args.relay = os.path.abspath(args.tennis), os.path.abspath(args.relay)
    harness.main("home-router", lambda: body(args))


if __name__ == "__main__":
    main()
