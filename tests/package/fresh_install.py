#!/usr/bin/env python3
"""Installs the package on a fresh minimal Debian 12 and plays it from its
desktop entry, as a new player would, then removes it again.

    fresh_install.py DEB

In a copy of a minimal Debian 12 (debootstrap --variant=minbase, made once and
kept in the cache directory) this checks that `apt-get install ./DEB` pulls
the runtime libraries, that the desktop entry's Exec line, run as a plain user
in the home directory, opens the game's window in an Xvfb of the host, that
Ctrl+Q at the menu and a key on the closing screen end it with status 0 and
tennis.dat lies in the launcher's
directory, and that `apt-get remove` leaves nothing of the package behind.

It needs root (debootstrap, chroot, mounts) and a reachable Debian mirror; if
either is missing it says so in one line and skips. The cache directory is
$TENNIS_FRESH_CACHE, or /var/cache/quorvalent-tennis; the mirror is
$TENNIS_DEBIAN_MIRROR, or the host's own on Debian, or deb.debian.org.
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import harness
from harness import Failure, Skip, log, wait_for
from harness.x11 import Game, XServer, enter_names

SUITE = "bookworm"
PACKAGE = "quorvalent-tennis"
DESKTOP_ENTRY = "usr/share/applications/org.quorvalent.Tennis.desktop"
# What Debian's /etc/profile gives every user.
USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"
DATA_DIR = "home/player/.local/share/quorvalent-tennis"


def mirror_url():
    if os.environ.get("TENNIS_DEBIAN_MIRROR"):
        return os.environ["TENNIS_DEBIAN_MIRROR"].rstrip("/")
    release = open("/etc/os-release").read() if os.path.exists("/etc/os-release") else ""
    if re.search(r"^ID=debian$", release, re.M):
        for path, pattern in (("/etc/apt/sources.list.d/debian.sources", r"^URIs:\s*(\S+)"),
                              ("/etc/apt/sources.list", r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)")):
            if os.path.exists(path):
                for uri in re.findall(pattern, open(path).read(), re.M):
                    if not uri.rstrip("/").endswith("-security"):
                        return uri.rstrip("/")
    return "http://deb.debian.org/debian"


def run(*args, timeout=600, check=True):
    result = subprocess.run(list(args), stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} ended with {result.returncode}: "
                      f"{(result.stdout + result.stderr).strip()[-1500:]}")
    return result.stdout


class Chroot:
    """A fresh copy of the cached base system with /proc, /dev and the host's
    X socket directory mounted, taken apart again on leaving."""

    def __init__(self, base, archives):
        self.base, self.archives = base, archives
        self.root = None
        self.mounts = []

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="qt-fresh-", dir=os.path.dirname(self.base))
        run("cp", "-a", "--reflink=auto", self.base + "/.", self.root)
        shutil.copy("/etc/resolv.conf", os.path.join(self.root, "etc/resolv.conf"))
        # The X server's socket directory, made as the X server would make it.
        if not os.path.isdir("/tmp/.X11-unix"):
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chmod("/tmp/.X11-unix", 0o1777)
        self.mount("proc", "-t", "proc", "proc")
        self.mount("dev", "--bind", "/dev")
        self.mount("tmp/.X11-unix", "--bind", "/tmp/.X11-unix")
        # Downloaded packages are kept between runs.
        self.mount("var/cache/apt/archives", "--bind", self.archives)
        return self

    def mount(self, where, *how):
        target = os.path.join(self.root, where)
        os.makedirs(target, exist_ok=True)
        run("mount", *how, target)
        self.mounts.append(target)

    def __exit__(self, *exc):
        for target in reversed(self.mounts):
            subprocess.run(["umount", "-l", target], capture_output=True)
        # Removed only when nothing is mounted inside any more, so that the
        # host's /dev is never reached.
        with open("/proc/mounts") as f:
            still = [line for line in f if f" {self.root}/" in line]
        if not still:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def path(self, p):
        return os.path.join(self.root, p.lstrip("/"))

    def sh(self, command, timeout=600, check=True):
        env = ["/usr/bin/env", "-i", "HOME=/root", "LANG=C.UTF-8", "DEBIAN_FRONTEND=noninteractive",
               "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"]
        return run("chroot", self.root, *env, "/bin/sh", "-c", command, timeout=timeout,
                   check=check)

    def installed(self, package):
        status = self.sh(f"dpkg-query -W -f='${{Status}}' {package} 2>/dev/null || true")
        return status.strip() == "install ok installed"


def make_base(cache, mirror):
    """debootstrap's minimal Debian 12 with its package lists, made once."""
    base = os.path.join(cache, f"{SUITE}-minbase")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(base, "usr/bin/apt-get")):
            return base
        started = time.monotonic()
        log(f"making a minimal Debian 12 in {base} from {mirror} (once)")
        part = base + ".part"
        shutil.rmtree(part, ignore_errors=True)
        keyring = "/usr/share/keyrings/debian-archive-keyring.gpg"
        options = [f"--keyring={keyring}"] if os.path.exists(keyring) else []
        run("debootstrap", "--variant=minbase", *options, SUITE, part, mirror, timeout=1800)
        with open(os.path.join(part, "etc/apt/sources.list"), "w") as f:
            f.write(f"deb {mirror} {SUITE} main\n")
        shutil.rmtree(os.path.join(part, "var/cache/apt/archives"), ignore_errors=True)
        os.rename(part, base)
        log(f"base system made in {time.monotonic() - started:.0f} s")
        return base


def deb_paths(deb):
    """The files and directories the package holds, as absolute paths."""
    files, dirs = [], []
    for line in run("dpkg-deb", "-c", deb).splitlines():
        mode, name = line.split()[0], line.split(None, 5)[5].split(" -> ")[0]
        name = "/" + name.removeprefix("./").rstrip("/")
        if name != "/":
            (dirs if mode.startswith("d") else files).append(name)
    return files, dirs


def play_from_the_menu(box, work):
    """Runs the desktop entry's Exec line as a new user and leaves with Ctrl+Q."""
    entry = open(box.path(DESKTOP_ENTRY), encoding="utf-8").read()
    exec_line = re.search(r"^Exec=(.*)$", entry, re.M).group(1)
    exec_line = re.sub(r"\s*%[fFuUdDnNickvm]", "", exec_line).strip()
    box.sh("useradd --create-home --shell /bin/sh player")
    uid, gid = box.sh("id -u player && id -g player").split()
    rundir = os.path.join(work, "run")
    os.makedirs(rundir, exist_ok=True)
    with XServer() as x:
        # The way a desktop starts an entry: in the home directory, with the
        # user's PATH, the command looked up there.
        command = ["chroot", f"--userspec={uid}:{gid}", box.root, "/usr/bin/env", "-i",
                   "HOME=/home/player", "USER=player", "LOGNAME=player", "LANG=C.UTF-8",
                   f"PATH={USER_PATH}", f"DISPLAY={x.display}",
                   "/bin/sh", "-c", f"cd && exec {exec_line}"]
        log(f"Exec={exec_line}")
        game = Game(command[0], rundir, xserver=x, args=command[1:])
        try:
            enter_names(game)
            game.wait_menu()
            log("the menu is up; Ctrl+Q")
            game.key("ctrl+q")
            # The launcher asks for the closing screen: the lines stay until a key.
            wait_for(lambda: not any(game.screenshot().pixel(column, 205) != (0, 0, 0)
                                     for column in range(200, 420)), 10, "the closing screen")
            log("the closing screen is up; a key")
            game.key("space")
            status = game.wait_exit(20)
        finally:
            game.stop()
    stderr = game.stderr().strip()
    if status != 0:
        raise Failure(f"the game ended with status {status}, not 0: {stderr[-600:]!r}")
    if not os.path.isfile(box.path(DATA_DIR + "/tennis.dat")):
        found = box.sh("find /home/player -name tennis.dat")
        raise Failure(f"tennis.dat is not in /{DATA_DIR}/ (found: {found.strip() or 'none'})")
    if os.path.exists(box.path("home/player/tennis.dat")):
        raise Failure("tennis.dat was also written in the home directory")
    log(f"status 0, tennis.dat in /{DATA_DIR}/")


def main():
    deb = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        raise Skip("it needs root (debootstrap, chroot and mounts)")
    for tool in ("debootstrap", "chroot", "mount", "dpkg-deb", "Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is missing (scripts/install-deps installs it)")
    mirror = mirror_url()
    try:
        with urllib.request.urlopen(f"{mirror}/dists/{SUITE}/Release", timeout=20) as r:
            r.read(1)
    except OSError as e:
        raise Skip(f"no Debian mirror reachable at {mirror} ({e})")

    started = time.monotonic()
    cache = os.environ.get("TENNIS_FRESH_CACHE", "/var/cache/quorvalent-tennis")
    base = make_base(cache, mirror)
    archives = os.path.join(cache, "archives")
    os.makedirs(os.path.join(archives, "partial"), exist_ok=True)
    files, dirs = deb_paths(deb)
    depends = run("dpkg-deb", "-f", deb, "Depends")
    libraries = [d.strip().split()[0] for d in depends.split(",")]

    with Chroot(base, archives) as box, tempfile.TemporaryDirectory() as work:
        dirs_before = {d for d in dirs if os.path.isdir(box.path(d))}
        absent = [lib for lib in libraries if not box.installed(lib)]
        if "libsdl2-2.0-0" not in absent:
            raise Failure("the fresh system already has SDL 2, so the install would prove nothing")
        shutil.copy(deb, box.path("/tmp/" + os.path.basename(deb)))
        box.sh("apt-get update -qq", timeout=600)
        box.sh(f"apt-get install -y -qq --no-install-recommends ./tmp/{os.path.basename(deb)}",
               timeout=900)
        missing = [lib for lib in libraries if not box.installed(lib)]
        if missing or not box.installed(PACKAGE):
            raise Failure(f"after apt-get install, not installed: {missing or PACKAGE}")
        log(f"apt-get install pulled {len(absent)} of the package's libraries: "
            f"{', '.join(absent)}")

        play_from_the_menu(box, work)

        box.sh(f"apt-get remove -y -qq {PACKAGE}")
        left = [f for f in files if os.path.lexists(box.path(f))]
        left += [d for d in dirs if d not in dirs_before and os.path.lexists(box.path(d))]
        status = box.sh(f"dpkg-query -W -f='${{Status}}' {PACKAGE} 2>/dev/null || true").strip()
        if left or status not in ("", "unknown ok not-installed", "deinstall ok not-installed"):
            raise Failure(f"after apt-get remove: left {left}, package status {status!r}")
        log(f"apt-get remove left none of the package's {len(files)} files behind")
    log(f"the whole check took {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    sys.exit(harness.run("fresh install check", main))
