"""The one harness of the Python tests and benchmarks: the real game in an
Xvfb of its own (x11), the page in a headless Chromium (browser, imported on
its own: it needs Selenium), the replay tool's frames to compare with
(replay), pictures (images), the speaker (sound), what the game does that
tests count on (tennis: names, the pinned seeds, the game's numbers read from
its replay, the title screens' keys) and what a player does in the window
(play: a serve, a point, the tones heard).

A test imports it as `harness` (CTest puts tests/ on PYTHONPATH; by hand,
PYTHONPATH=tests), raises Failure for a failed check and Skip for a missing
prerequisite, and ends with harness.main(NAME, body), or for a test of
named cases harness.cases_main(CASES, ...): exit status 0, 1, or
SKIP_STATUS, which CTest counts as skipped (tennis_add_python_test sets it).
"""

from .core import (SKIP_STATUS, Case, Failure, Skip, cases_main, log, main, read_bytes,
                   require_tools, run, wait_for)
from . import images, play, replay, sound, tennis, x11

__all__ = ["SKIP_STATUS", "Case", "Failure", "Skip", "cases_main", "log", "main", "read_bytes",
           "require_tools", "run", "wait_for", "images", "play", "replay", "sound", "tennis", "x11"]
