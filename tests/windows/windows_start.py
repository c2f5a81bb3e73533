#!/usr/bin/env python3
"""The Windows game as a Windows player gets it, under Wine, in a Wine prefix
of the case's own and a virtual X display:

    windows_start.py CASE --wine-run scripts/wine-run --shell-start shell_start.exe
        --tennis quorvalent-tennis.exe --installer quorvalent-tennis-VERSION-win64.exe
        --replay quorvalent-replay.exe --work DIR

install: the installer's silent install (/S) puts both programs in Program
  Files, the game in the Start menu and an uninstaller in the system's list;
  the game started from its Start-menu entry, as Explorer starts it (no
  console), plays in %LOCALAPPDATA%\\Quorvalent Tennis, saves its picture
  there, keeps the last run's log there as tennis-DATE-TIME.dat (once the
  program can keep runs: --keep-runs) and shows the closing screen until a
  key; the installed replay tool
  replays a key script as the build's does; the silent uninstall removes
  all it put there and leaves the player's folder alone.
console: the game started without a console but from a program that has one
  (as cmd starts a window program), and started with standard handles (as a
  script does), behaves as it always has: it plays in its current
  directory, leaves at once after Ctrl+Q with the closing lines on its
  console, and writes nothing in %LOCALAPPDATA%.
"""

import glob
import os
import re
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import harness  # noqa: E402
from harness import Failure, log  # noqa: E402
from harness.console import text_screen  # noqa: E402
from harness.x11 import Game, XServer, enter_names  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CREDITS = ["Quorvalent Tennis", "Thanks for playing!"]
START_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Quorvalent Tennis"
UNINSTALL_KEY = r"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvalent Tennis"
VENDOR_KEY = r"Software\\Quorvalent Tennis"
EXAMPLE = os.path.join(SOURCE_DIR, "tools", "replay", "scripts", "wall-game.keys")


class WineCase(harness.Case):
    """A case with a Wine prefix of its own (one Wine server serves one X
    display), which scripts/wine-run makes on first use."""

    def __init__(self, args):
        super().__init__(args.work)
        self.args = args
        self.prefix = self.path("wine")
        os.environ["WINEPREFIX"] = self.prefix

    def wine(self, *args, timeout_s=120):
        """Runs a Windows program to its end, and Wine's server after it."""
        result = subprocess.run([self.args.wine_run, *args], capture_output=True,
                                timeout=timeout_s, stdin=subprocess.DEVNULL)
        self.wait_wine()
        return result

    def wait_wine(self):
        """Waits until every Windows program of the prefix has ended (an
        uninstaller goes on in a copy of itself after it returns)."""
        subprocess.run(["wineserver", "-w"], timeout=120, check=False)

    def drive(self, windows_path):
        """The file of the prefix a Windows path C:\\... names."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def local_app_data(self):
        found = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local"))
        found = [f for f in found if os.path.basename(os.path.dirname(os.path.dirname(f)))
                 != "Public"]
        if len(found) != 1:
            raise Failure(f"no one user's AppData\\Local in the prefix: {found}")
        return found[0]

    def registry(self):
        with open(os.path.join(self.prefix, "system.reg"), encoding="utf-8",
                  errors="replace") as f:
            return f.read()


class ShellGame(Game):
    """The game started by another program (shell_start): its window is found
    by its title, not by the process started."""

    def _mapped_window(self):
        self._require_alive()
        ids = self.xdotool("search", "--onlyvisible", "--name", "^Quorvalent Tennis$",
                           check=False).split()
        return max(int(i) for i in ids) if ids else None


def play_to_closing(case, game, closing_screen):
    """Names, the menu, a picture saved, Ctrl+Q; then the closing screen
    (dismissed with a key) or none. Returns the exit status."""
    enter_names(game)
    game.wait_menu()
    game.key("Print")
    game.key("ctrl+q")
    if closing_screen:
        game.wait_screen(text_screen(CREDITS), "the closing screen", 30, case.work)
        case.check(game.alive(), "the game ended before the closing screen was dismissed")
        game.key("space")
    return game.wait_exit(30)


def files_under(path):
    return sorted(os.path.relpath(os.path.join(d, f), path)
                  for d, _, files in os.walk(path) for f in files)


def check_readme_keys(case, path):
    """README.txt has Windows' line ends and every row of the README's Keys
    table, its key and what it does, with the same words."""
    text = harness.read_bytes(path).decode("utf-8")
    case.check("\n" not in text.replace("\r\n", ""), f"{path}: a line end without CR")
    words = " ".join(text.split())
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    table = readme[readme.index("| where | key | what it does |"):].split("\n\n")[0]
    rows = [line.strip("|").split("|") for line in table.splitlines()[2:]]
    case.check(len(rows) > 20, f"the README's Keys table has only {len(rows)} rows")
    for cells in rows:
        for cell in cells[1:]:
            cell = " ".join(cell.replace("`", "").replace("…", "...").split())
            case.check(cell in words, f"{path} lacks the README's keys: {cell!r}")


def case_install(args):
    case = WineCase(args)
    result = case.wine(args.installer, "/S")
    case.check(result.returncode == 0, f"silent install: status {result.returncode}")
    program_dir = case.drive(r"C:\Program Files\Quorvalent Tennis")
    installed = files_under(program_dir)
    log(f"installed: {installed}")
    for name in ("quorvalent-tennis.exe", "quorvalent-replay.exe", "README.txt",
                 "Uninstall.exe", os.path.join("licences", "quorvalent-tennis.txt"),
                 os.path.join("licences", "libsdl2.txt")):
        case.check(name in installed, f"{name} not installed in {program_dir}")
    check_readme_keys(case, os.path.join(program_dir, "README.txt"))
    menu = case.drive(START_MENU)
    case.check(sorted(os.listdir(menu)) == ["Quorvalent Tennis.lnk", "Uninstall.lnk"]
               if os.path.isdir(menu) else False,
               f"the Start menu's folder holds {os.listdir(menu) if os.path.isdir(menu) else None}")
    registry = case.registry()
    entry = registry[registry.find(f"[{UNINSTALL_KEY}]"):].split("\n\n")[0]
    for value in ('"DisplayName"="Quorvalent Tennis"',
                  r'"UninstallString"="\"C:\\Program Files\\Quorvalent Tennis\\Uninstall.exe\""'):
        case.check(value in entry, f"the system's list of programs lacks {value}: {entry!r}")
    case.finish()

    # The installed replay tool gives the build's outputs.
    for tool, out in ((os.path.join(program_dir, "quorvalent-replay.exe"), "installed"),
                      (args.replay, "built")):
        result = case.wine(tool, EXAMPLE, "--seed", "1", "--out", case.path(out))
        case.check(result.returncode == 0, f"the {out} replay tool: status "
                                           f"{result.returncode}, {result.stderr[-300:]!r}")
    for output in ("trace.jsonl", "console.txt", "tennis.dat"):
        case.check(harness.read_bytes(case.path("installed", output)) ==
                   harness.read_bytes(case.path("built", output)),
                   f"the installed replay tool's {output} differs from the build's")

    # From the Start menu: the player's own folder and the closing screen.
    players = os.path.join(case.local_app_data(), "Quorvalent Tennis")
    rundir = case.path("run")
    os.makedirs(rundir)
    # An earlier run's log, which the game keeps where it can keep runs.
    keeps_runs = b"--keep-runs" in case.wine(args.tennis, "--help").stdout
    earlier = b"an earlier run\r\n"
    os.makedirs(players)
    with open(os.path.join(players, "tennis.dat"), "wb") as f:
        f.write(earlier)
    with XServer() as x:
        game = ShellGame(args.wine_run, rundir, xserver=x,
                         args=(args.shell_start, START_MENU + r"\Quorvalent Tennis.lnk"))
        try:
            status = play_to_closing(case, game, closing_screen=True)
        finally:
            game.stop()
        case.wait_wine()
    case.check(status == 0, f"the game from the Start menu: exit status {status}")
    runs = sorted(os.listdir(players)) if os.path.isdir(players) else []
    case.check("tennis.dat" in runs and "quorvalent-0001.png" in runs,
               f"{players} holds {runs}, expected tennis.dat and quorvalent-0001.png")
    case.check(not os.listdir(rundir), f"the game wrote {os.listdir(rundir)} where it was started")
    kept = [name for name in runs if name.startswith("tennis-") and name.endswith(".dat")]
    if keeps_runs:
        case.check(len(kept) == 1 and
                   harness.read_bytes(os.path.join(players, kept[0])) == earlier,
                   f"the earlier run was not kept: {runs}")
    else:
        log("the program cannot keep runs yet (no --keep-runs): the earlier run is not kept")
    case.check(not set(files_under(program_dir)) - set(installed),
               f"the game wrote into Program Files: {files_under(program_dir)}")
    # A run the player keeps there, as they would.
    with open(os.path.join(players, "tennis-2026-12-20-120000.dat"), "wb") as f:
        f.write(b"a game kept by the player\r\n")
    runs = sorted(os.listdir(players))

    result = case.wine(os.path.join(program_dir, "Uninstall.exe"), "/S")
    case.check(result.returncode == 0, f"silent uninstall: status {result.returncode}")
    left = files_under(program_dir) if os.path.isdir(program_dir) else program_dir
    case.check(not os.path.exists(program_dir), f"left in Program Files: {left}")
    case.check(not os.path.exists(menu), f"the Start menu's folder is still there: {menu}")
    registry = case.registry()
    for key in (UNINSTALL_KEY, VENDOR_KEY):
        case.check(f"[{key}]" not in registry and f"[{key}\\\\" not in registry,
                   f"the registry still has {key}")
    case.check(sorted(os.listdir(players)) == runs if os.path.isdir(players) else False,
               f"the uninstall touched the player's folder: {runs} before, now "
               f"{os.listdir(players) if os.path.isdir(players) else 'gone'}")
    case.finish()


def case_console(args):
    case = WineCase(args)
    case.wine("cmd", "/c", "exit", "0")  # the prefix, made
    players = os.path.join(case.local_app_data(), "Quorvalent Tennis")
    with XServer() as x:
        # cmd's console is a terminal's under Wine: script(1) gives it one.
        from_console = ["script", "-qfec", " ".join(shlex.quote(word) for word in (
            args.wine_run, args.shell_start, "--console", args.tennis)), "/dev/null"]
        for how, command in (("from a console", from_console),
                             ("with standard handles", [args.wine_run, args.tennis])):
            rundir = case.path(how.replace(" ", "-"))
            os.makedirs(rundir)
            game = ShellGame(command[0], rundir, xserver=x, args=command[1:])
            try:
                status = play_to_closing(case, game, closing_screen=False)
            finally:
                game.stop()
            case.wait_wine()
            case.check(status == 0, f"{how}: exit status {status}")
            case.check(sorted(os.listdir(rundir)) == ["quorvalent-0001.png", "tennis.dat"],
                       f"{how}: the game's directory holds {sorted(os.listdir(rundir))}")
            # The console's own line ends and cursor codes (a terminal's under
            # Wine) aside.
            out = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", game.stdout()).replace(b"\r", b"")
            case.check(out.endswith(b"\n".join(line.encode() for line in CREDITS) + b"\n"),
                       f"{how}: console {game.stdout()!r}, expected the closing lines")
    case.check(not os.path.exists(players), f"{players} was made")
    case.finish()


CASES = {"install": case_install, "console": case_console}


def main():
    harness.cases_main(CASES, __doc__, ("wine_run", "shell_start", "tennis", "installer", "replay"),
                       tools=(*harness.x11.TOOLS, "wine", "wineserver"), group="windows")


if __name__ == "__main__":
    main()
