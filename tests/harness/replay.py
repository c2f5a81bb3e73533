"""The replay tool: a key script run on the headless backend, with its frames."""

import json
import os
import subprocess

from .core import Failure
from .images import read_png


def run_replay(replay, script_path, out, seed, name, frames=True):
    """Runs quorvalent-replay (with --frames unless told); returns [(T, path)]
    of its frames."""
    result = subprocess.run([replay, script_path, "--out", out, "--seed", str(seed)] +
                            (["--frames"] if frames else []),
                            capture_output=True, text=True, timeout=60)
    if result.returncode not in (0, 255):
        raise Failure(f"quorvalent-replay {name} ended with {result.returncode}: "
                      f"{result.stderr.strip()}")
    frames = []
    frames_dir = os.path.join(out, "frames")
    for entry in sorted(os.listdir(frames_dir)) if os.path.isdir(frames_dir) else []:
        stem = entry[:-4]
        if entry.endswith(".png") and "-" in stem:
            frames.append((int(stem.split("-")[1]), os.path.join(frames_dir, entry)))
    return frames


def read_trace(out):
    """The replay's trace.jsonl in out: one dict for each platform call, with
    its virtual time t, its call and its values (a delay's "state" is the
    game's state then)."""
    with open(os.path.join(out, "trace.jsonl"), encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def trace_delays(out):
    """(virtual time, state) of every delay in the replay's trace."""
    return [(c["t"], c["state"]) for c in read_trace(out) if c["call"] == "delayMs"]


def state_at(out, at_ms):
    """The game's state in the replay's trace at its last delay begun by at_ms."""
    delays = [state for t, state in trace_delays(out) if t <= at_ms]
    if not delays:
        raise Failure(f"the replay's trace in {out} has no delay by {at_ms} ms")
    return delays[-1]


def frame_between(frames, start_ms, end_ms, what):
    """The last replay frame taken at start_ms <= T < end_ms."""
    chosen = [path for t, path in frames if start_ms <= t < end_ms]
    if not chosen:
        raise Failure(f"the replay tool wrote no frame of {what} "
                      f"(none between {start_ms} and {end_ms} ms)")
    return read_png(chosen[-1])


def frame_at(frames, t_ms, what):
    """The frame taken at exactly t_ms (a game's first frame, say)."""
    return frame_between(frames, t_ms, t_ms + 1, what)


class Replays:
    """Runs the replay tool with its scripts and outputs in work:
    work/replay-NAME.keys and work/replay-NAME/."""

    def __init__(self, replay, work):
        self.replay, self.work = replay, work

    def script(self, name, text, seed=1, frames=True):
        """Writes text as replay-NAME.keys and replays it; (out, frames)."""
        path = os.path.join(self.work, "replay-" + name + ".keys")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return self.file(name, path, seed, frames)

    def file(self, name, path, seed, frames=True):
        out = os.path.join(self.work, "replay-" + name)
        return out, run_replay(self.replay, path, out, seed, name, frames)

    def trace(self, name, text, seed=1):
        """Replays text without frames; its trace (read_trace)."""
        out, _ = self.script(name, text, seed, frames=False)
        return read_trace(out)
