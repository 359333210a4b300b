"""Sets the level of every sound and encodes it into the given directory."""

import subprocess
import sys
import tempfile
import wave
from dataclasses import dataclass
from pathlib import Path

import numpy as np

import effects
import music
from dsp import RATE, limited, loudness


@dataclass
class Level:
    """A loudness in LUFS, read as the music's integrated one or an effect's loudest moment,
    and the highest peak in dBFS that the sound may reach."""
    loudness: float
    peak: float
    integrated: bool = False


# The game plays everything at full volume. The effects lie well above the music. The peaks
# of the music and of any two effects but the click, which plays alone, add up to less than
# full scale, so that they cannot clip however they line up. check.py holds the files to this.
SOUNDS = [
    ("BG music.mp3", music.tune, Level(-20, peak=-9, integrated=True)),
    ("Button.mp3", effects.button, Level(-17, peak=-5)),
    ("Key taking.mp3", effects.key_taking, Level(-17, peak=-11)),
    ("Police watching.mp3", effects.police_watching, Level(-17, peak=-11)),
    ("Level complete.mp3", effects.level_complete, Level(-17, peak=-11)),
    ("Level fail.mp3", effects.level_fail, Level(-17, peak=-11)),
]

# lame's tag records the encoder's padding, which the mixer needs to loop without
# a gap. Writing to a file rather than a pipe keeps it.
LAME = ["lame", "--quiet", "-m", "j", "-V", "4", "--noreplaygain"]


def levelled(sound, level):
    """Brings a sound to its loudness, turning the moments that would pass its peak down."""
    def reading(sound):
        integrated, loudest = loudness(sound)
        return integrated if level.integrated else loudest

    def louder(gain):
        return limited(sound * 10 ** (gain / 20), 10 ** (level.peak / 20))

    # The limiter takes back some of each gain, so search for the one that lands on the level.
    gains = [level.loudness - reading(sound)]
    gains.append(gains[0] + 1)
    reads = [reading(louder(gain)) for gain in gains]
    while abs(reads[-1] - level.loudness) > 0.05:
        if len(gains) > 12:
            sys.exit(f"cannot reach {level.loudness} LUFS under a peak of {level.peak} dBFS")
        # Past the knee loudness grows slowly with gain: a cautious slope does not overshoot.
        slope = max((reads[-1] - reads[-2]) / (gains[-1] - gains[-2]), 0.2)
        gains.append(gains[-1] + np.clip((level.loudness - reads[-1]) / slope, -3, 3))
        reads.append(reading(louder(gains[-1])))
    result = louder(gains[-1])
    squeeze = 20 * np.log10(np.abs(sound).max() * 10 ** (gains[-1] / 20) / np.abs(result).max())
    print(f"{reads[-1]:.1f} LUFS, the loudest moment turned down by {round(squeeze, 1) + 0:.1f} dB")
    return result


def encode(sound, path):
    with tempfile.NamedTemporaryFile(suffix=".wav") as source:
        with wave.open(source.name, "wb") as wav:
            wav.setnchannels(2)
            wav.setsampwidth(2)
            wav.setframerate(RATE)
            wav.writeframes(np.round(sound.T * 32767).astype(np.int16).tobytes())
        subprocess.run([*LAME, source.name, path], check=True)


def main(directory):
    directory.mkdir(parents=True, exist_ok=True)
    for name, synthesise, level in SOUNDS:
        print(f"{name}: ", end="", flush=True)
        encode(levelled(synthesise(), level), directory / name)


if __name__ == "__main__":
    main(Path(sys.argv[1]))
