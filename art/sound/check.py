"""Holds the encoded sounds to the levels that players need, read with ffmpeg's loudness meter.

Usage: check.py DIRECTORY. Prints the figures, and exits with 1 if any misses its range.
"""

import itertools
import re
import subprocess
import sys
from pathlib import Path

import numpy as np

RATE = 44100
MUSIC = "BG music.mp3"
CLICK = "Button.mp3"
EFFECTS = ["Key taking.mp3", "Police watching.mp3", "Level complete.mp3", "Level fail.mp3"]
LOOPS = [MUSIC, "Key taking.mp3"]

MUSIC_LOUDNESS = (-21, -17)  # integrated, in LUFS
EFFECT_LOUDNESS = (-18, -10)  # the loudest momentary reading, in LUFS
CLICK_LOUDNESS = (-22, -10)
ABOVE_MUSIC = 2  # LU by which each effect's loudest moment tops the music
HIGHEST_TRUE_PEAK = -1  # dBTP
# Across the seam of its loop the music stays within this many LU of its integrated loudness.
SEAM_DIP = 6


def meter(*source, piped=None):
    """The integrated loudness, the momentary readings and the true peak."""
    command = ["ffmpeg", "-nostats", "-hide_banner", *source,
               "-af", "apad=pad_dur=0.5,ebur128=peak=true", "-f", "null", "-"]
    log = subprocess.run(command, input=piped, capture_output=True, check=True).stderr.decode()
    readings, summary = log.rsplit("Summary:", 1)
    momentary = [float(m) for m in re.findall(r"\bM:\s*(-?[\d.]+|-inf)", readings)]
    integrated = float(re.search(r"I:\s*(-?[\d.]+|-inf) LUFS", summary)[1])
    peak = float(re.search(r"Peak:\s*(-?[\d.]+|-inf) dBFS", summary)[1])
    return integrated, momentary, peak


def decoded(path):
    command = ["ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-ac", "2", "-ar", str(RATE), "-"]
    raw = subprocess.run(command, capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.float32).reshape(-1, 2).T


def highest_together(sounds):
    """The highest sample that these sounds reach together, however they line up: the sum of
    each one's highest peak of the same sign in the same channel."""
    return max(sum((sign * sound[channel]).max() for sound in sounds)
               for channel in (0, 1) for sign in (1, -1))


class Check:
    def __init__(self):
        self.misses = []

    def hold(self, what, value, low, high, unit):
        """Prints a figure, and notes it if it lies outside its range."""
        inside = low <= value <= high
        figure = f"{value:.1f} {unit}" if unit else f"{value:.3f}"
        print(f"{what}: {figure}" + ("" if inside else f"  MISS: not within {low} to {high}"))
        if not inside:
            self.misses.append(what)

    def levels(self, directory):
        music, _, peak = meter("-i", directory / MUSIC)
        self.hold(f"{MUSIC} integrated", music, *MUSIC_LOUDNESS, "LUFS")
        self.hold(f"{MUSIC} true peak", peak, -np.inf, HIGHEST_TRUE_PEAK, "dBTP")
        for name in [CLICK, *EFFECTS]:
            _, momentary, peak = meter("-i", directory / name)
            low, high = CLICK_LOUDNESS if name == CLICK else EFFECT_LOUDNESS
            self.hold(f"{name} loudest", max(momentary), max(low, music + ABOVE_MUSIC), high, "LUFS")
            self.hold(f"{name} true peak", peak, -np.inf, HIGHEST_TRUE_PEAK, "dBTP")
        return music

    def seams(self, sounds, music_loudness):
        for name in LOOPS:
            sound = sounds[name]
            # A click is a step across the seam much larger than the steps on either side of it.
            across = np.abs(sound[:, 0] - sound[:, -1]).max()
            beside = max(np.abs(np.diff(sound[:, :441])).max(), np.abs(np.diff(sound[:, -441:])).max())
            self.hold(f"{name} step across its seam, as a share of the largest within 10 ms of it",
                      across / beside, 0, 2, "")
        music = sounds[MUSIC]
        seam = np.concatenate([music[:, -2 * RATE:], music[:, :2 * RATE]], axis=1)
        _, momentary, _ = meter("-f", "f32le", "-ar", str(RATE), "-ac", "2", "-i", "-",
                                piped=seam.T.tobytes())
        # Leave out the readings whose window reaches past the four seconds.
        self.hold(f"{MUSIC} quietest moment across its seam", min(momentary[4:-5]),
                  music_loudness - SEAM_DIP, np.inf, "LUFS")

    def mixes(self, sounds):
        groups = [[a, b] for a, b in itertools.combinations(EFFECTS, 2)] + [[CLICK]]
        for group in groups:
            highest = highest_together([sounds[name] for name in [MUSIC, *group]])
            self.hold(f"the music with {' and '.join(group)} at most, of full scale", highest,
                      0, 0.999, "")


def main(directory):
    check = Check()
    music_loudness = check.levels(directory)
    sounds = {name: decoded(directory / name) for name in [MUSIC, CLICK, *EFFECTS]}
    check.seams(sounds, music_loudness)
    check.mixes(sounds)
    if check.misses:
        print(f"{len(check.misses)} figures miss their ranges")
    return 1 if check.misses else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
