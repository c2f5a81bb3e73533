"""Links between network namespaces that a test makes for itself: a wire with
delay, jitter and loss between two of them, and a home router that
masquerades its home's machine behind an address of its own. Each needs
root and its tools; without them the test is skipped, with the reason.

The delay is VDE's wirefilter between two tap devices (this kernel may lack
netem), the loss and the router are nftables. Everything made is removed on
leaving: the namespaces (and with them their devices) and the processes."""

import os
import shutil
import subprocess
import tempfile
import time

from harness.core import Failure, Skip, log, wait_for


def require(*tools):
    if os.geteuid() != 0:
        raise Skip("network namespaces need root")
    missing = [t for t in ("ip", *tools) if shutil.which(t) is None]
    if missing:
        raise Skip(f"missing tools: {', '.join(missing)} (scripts/install-deps links installs them)")


def _run(*args, ns=None, stdin=None):
    command = (["ip", "netns", "exec", ns] if ns else []) + list(args)
    result = subprocess.run(command, input=stdin, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result.stdout


class Namespaces:
    """Namespaces named after this process, so that tests side by side do
    not meet; each has its loopback up."""

    def __init__(self, *roles):
        self.tag = f"qt{os.getpid() % 100000}"
        self.names = {role: f"{self.tag}{role}" for role in roles}
        self.procs = []
        self.dir = None

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix=f"{self.tag}-")
        try:
            for index, name in enumerate(self.names.values()):
                try:
                    _run("ip", "netns", "add", name)
                    _run("ip", "link", "set", "lo", "up", ns=name)
                except Failure as failure:
                    # Root in a container or a chroot may not make or enter namespaces.
                    if index == 0:
                        raise Skip(f"cannot use a network namespace here: {failure}") from None
                    raise
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        for name in self.names.values():
            subprocess.run(["ip", "netns", "del", name], capture_output=True, timeout=30)
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def run(self, role, *args, stdin=None):
        return _run(*args, ns=self.names[role], stdin=stdin)

    def prefix(self, role):
        """What runs a command in the role's namespace (the same process, exec'd)."""
        return ["ip", "netns", "exec", self.names[role]]

    def start(self, role, *args, log_name):
        """A process of the link's own, ended on leaving; its stdin stays open."""
        out = open(os.path.join(self.dir, log_name), "wb")
        proc = subprocess.Popen(self.prefix(role) + list(args), stdin=subprocess.PIPE,
                                stdout=out, stderr=subprocess.STDOUT)
        out.close()
        self.procs.append(proc)
        return proc

    def nft(self, role, rules):
        self.run(role, "nft", "-f", "-", stdin=rules)


def tcp_round_trip_ms(nets, client, server, address, count=20):
    """Medians of TCP echo round trips from client's namespace to address
    in server's, through a small Python echo on each side."""
    echo = ("import socket,sys\n"
            "s=socket.create_server((sys.argv[1],0));print(s.getsockname()[1],flush=True)\n"
            "c,_=s.accept()\n"
            "while (d:=c.recv(64)):c.sendall(d)\n")
    ask = ("import socket,sys,time,statistics\n"
           "c=socket.create_connection((sys.argv[1],int(sys.argv[2])),timeout=10)\n"
           "c.setsockopt(socket.IPPROTO_TCP,socket.TCP_NODELAY,1)\n"
           "r=[]\n"
           "for i in range(int(sys.argv[3])):\n"
           " t=time.monotonic();c.sendall(b'x');c.recv(8);r.append((time.monotonic()-t)*1000)\n"
           "print(statistics.median(r),min(r),max(r))\n")
    server_proc = subprocess.Popen(nets.prefix(server) + ["python3", "-c", echo, address],
                                   stdout=subprocess.PIPE, text=True)
    try:
        port = server_proc.stdout.readline().strip()
        out = subprocess.run(nets.prefix(client) + ["python3", "-c", ask, address, port,
                                                    str(count)],
                             capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise Failure(f"the round trip over the link failed: {out.stderr.strip()}")
        return [float(x) for x in out.stdout.split()]
    finally:
        server_proc.kill()
        server_proc.wait()


class Wire:
    """Two namespaces, "h" (10.77.0.1) and "g" (10.77.0.2), joined by a
    wire that holds every packet delay_ms give or take jitter_ms each way,
    and drops loss_percent of them in each direction (nftables, at g)."""

    HOST, GUEST = "10.77.0.1", "10.77.0.2"

    def __init__(self, delay_ms=0, jitter_ms=0, loss_percent=0):
        require("nft", "vde_switch", "wirefilter")
        if not os.path.exists("/dev/net/tun"):
            raise Skip("no /dev/net/tun for the wire's tap devices")
        self.delay_ms, self.jitter_ms, self.loss_percent = delay_ms, jitter_ms, loss_percent
        self.nets = Namespaces("h", "g")

    def __enter__(self):
        nets = self.nets.__enter__()
        try:
            tap_h, tap_g = f"{nets.tag}a", f"{nets.tag}b"
            for role, tap, address in (("h", tap_h, self.HOST), ("g", tap_g, self.GUEST)):
                nets.run(role, "ip", "tuntap", "add", "dev", tap, "mode", "tap")
                nets.run(role, "ip", "addr", "add", f"{address}/24", "dev", tap)
                nets.run(role, "ip", "link", "set", tap, "up")
            switch = os.path.join(nets.dir, "switch")
            nets.start("h", "vde_switch", "--hub", "--tap", tap_h, "--sock", switch,
                       log_name="switch.log")
            wait_for(lambda: os.path.exists(os.path.join(switch, "ctl")), 10,
                     "the wire's switch")
            delay = f"{self.delay_ms}+{self.jitter_ms}" if self.jitter_ms else str(self.delay_ms)
            nets.start("g", "wirefilter", "-v", f"{switch}:tap://{tap_g}", "-d", delay,
                       log_name="wirefilter.log")
            if self.loss_percent:
                # Each packet dropped with the chance asked for, both ways.
                n = int(self.loss_percent * 10)
                nets.nft("g", f"""table inet loss {{
                  chain in {{ type filter hook input priority 0; numgen random mod 1000 < {n} drop; }}
                  chain out {{ type filter hook output priority 0; numgen random mod 1000 < {n} drop; }}
                }}
                """)
            # The wire works once a connection goes through it.
            wait_for(lambda: self._reaches(), 10, "a connection over the wire", interval_s=0.2)
        except BaseException:
            nets.__exit__(None, None, None)
            raise
        log(f"a wire of {delay} ms each way, {self.loss_percent} % lost, "
            f"between namespaces {nets.names['h']} and {nets.names['g']}")
        return self

    def _reaches(self):
        try:
            tcp_round_trip_ms(self.nets, "g", "h", self.HOST, count=1)
            return True
        except Failure:
            return False

    def __exit__(self, *exc):
        return self.nets.__exit__(*exc)


class HomeRouter:
    """A home ("home", 192.168.77.2) behind a router ("router": 192.168.77.1
    inside, 203.0.113.1 outside) that masquerades what goes out and lets in
    only what answers it, and the outside ("out", 203.0.113.2), which has no
    way to the home's addresses, as on the internet: what the home sends out
    comes back only through the router's masquerade."""

    HOME, INSIDE, OUTSIDE, OUT = "192.168.77.2", "192.168.77.1", "203.0.113.1", "203.0.113.2"

    def __init__(self):
        require("nft")
        self.nets = Namespaces("home", "router", "out")

    def __enter__(self):
        nets = self.nets.__enter__()
        try:
            names = nets.names
            for role, peer, here, there, address in (
                    ("home", "router", f"{nets.tag}h", f"{nets.tag}i", self.HOME),
                    ("out", "router", f"{nets.tag}o", f"{nets.tag}w", self.OUT)):
                _run("ip", "link", "add", here, "netns", names[role], "type", "veth",
                     "peer", "name", there, "netns", names[peer])
                nets.run(role, "ip", "addr", "add", f"{address}/24", "dev", here)
                nets.run(role, "ip", "link", "set", here, "up")
            inside, wan = f"{nets.tag}i", f"{nets.tag}w"
            nets.run("router", "ip", "addr", "add", f"{self.INSIDE}/24", "dev", inside)
            nets.run("router", "ip", "addr", "add", f"{self.OUTSIDE}/24", "dev", wan)
            for dev in (inside, wan):
                nets.run("router", "ip", "link", "set", dev, "up")
            nets.run("router", "sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward")
            nets.run("home", "ip", "route", "add", "default", "via", self.INSIDE)
            nets.nft("router", f"""table inet home {{
              chain forward {{
                type filter hook forward priority 0; policy drop;
                ct state established,related accept
                iifname "{inside}" oifname "{wan}" accept
                iifname "{wan}" meta l4proto tcp reject with tcp reset
              }}
              chain post {{
                type nat hook postrouting priority 100;
                oifname "{wan}" masquerade
              }}
            }}
            """)
        except BaseException:
            nets.__exit__(None, None, None)
            raise
        log(f"a home {self.HOME} behind a router at {self.OUTSIDE}, seen from {self.OUT}")
        return self

    def __exit__(self, *exc):
        return self.nets.__exit__(*exc)
