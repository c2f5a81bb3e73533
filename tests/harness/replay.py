"""The replay tool: a key script run on the headless backend, with its frames."""

import os
import subprocess

from .core import Failure
from .images import read_png


def run_replay(replay, script_path, out, seed, name):
    """Runs quorvalent-replay with --frames; returns [(T, path)] of its frames."""
    result = subprocess.run([replay, script_path, "--out", out, "--seed", str(seed), "--frames"],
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

    def script(self, name, text, seed=1):
        """Writes text as replay-NAME.keys and replays it; (out, frames)."""
        path = os.path.join(self.work, "replay-" + name + ".keys")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return self.file(name, path, seed)

    def file(self, name, path, seed):
        out = os.path.join(self.work, "replay-" + name)
        return out, run_replay(self.replay, path, out, seed, name)
