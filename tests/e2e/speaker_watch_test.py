#!/usr/bin/env python3
"""The window tests' ear, harness.sound.AudioFile, on a sound file that is
started anew as SDL's disk driver starts it at each opening of the device: a
tone at the start of the new file is placed after the moment the file was
started anew, whatever the length of the file before it.

    speaker_watch_test.py --work DIR
"""

import argparse
import array
import os
import time

import harness
from harness import Failure, log, wait_for
from harness.sound import AUDIO_RATE_HZ, AudioFile

BLOCK = AUDIO_RATE_HZ // 1000  # samples in a millisecond, the tone finder's block
TONE_HZ = 1000

# How long the file before is, in samples: about a second, longer than the
# new file's tone, as a device's quiet second and a half is. Whole
# milliseconds whose start in seconds, times the rate, falls a hair below
# them in floating point (1001, 1015), one where it does not (1000), and one
# between two milliseconds.
BEFORE = [1001 * BLOCK, 1015 * BLOCK, 1000 * BLOCK, 1001 * BLOCK + 7]


def sound(length, hz=0):
    """length samples of a square wave at hz, or of silence."""
    period = AUDIO_RATE_HZ // hz if hz else 0
    return array.array("f", [(0.5 if i % period < period // 2 else -0.5) if hz else 0.0
                             for i in range(length)]).tobytes()


def check(work, before):
    path = os.path.join(work, f"speaker-{before}.raw")
    with open(path, "wb") as f:
        f.write(sound(before))
    audio = AudioFile(path)
    try:
        def fed(samples):
            audio.update()
            return audio.offset >= samples * 4

        wait_for(lambda: fed(before), 10, "the first file read")
        restarted = time.monotonic()
        with open(path, "wb") as f:  # the device opened again: the file starts anew
            f.write(sound(100 * BLOCK, TONE_HZ))
            f.flush()
            wait_for(lambda: fed(before + 100 * BLOCK), 10, "the tone read")
            f.write(sound(20 * BLOCK))
        wait_for(lambda: fed(before + 120 * BLOCK), 10, "the silence after it read")
    finally:
        audio.stop_watching()
    tones = audio.finder.finish()
    if len(tones) != 1 or abs(tones[0].freq_hz - TONE_HZ) > TONE_HZ * 0.03:
        raise Failure(f"after {before} samples: found {tones}, expected one {TONE_HZ} Hz tone")
    _, started_by = audio.written_between(tones[0].start_s)
    if started_by < restarted:
        raise Failure(f"after {before} samples: the tone is placed "
                      f"{(restarted - started_by) * 1000:.0f} ms before its file began")
    log(f"after {before} samples: the tone begins in its own file")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    def body():
        work = harness.Case(args.work).work
        for before in BEFORE:
            check(work, before)

    harness.main("speaker_watch", body)


if __name__ == "__main__":
    main()
