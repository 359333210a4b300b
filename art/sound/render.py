"""Sets the level of every sound and encodes it into the given directory."""

import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np

import effects
import music
from dsp import RATE, normalised

# The game plays everything at full volume, so the balance is set by these peaks.
# The music and the two highest effects add up to less than 1, with a margin for
# MP3 overshoot: that mix cannot clip however the sounds line up.
SOUNDS = [
    ("BG music.mp3", music.tune, 0.25),
    ("Button.mp3", effects.button, 0.32),
    ("Key taking.mp3", effects.key_taking, 0.33),
    ("Police watching.mp3", effects.police_watching, 0.26),
    ("Level complete.mp3", effects.level_complete, 0.36),
    ("Level fail.mp3", effects.level_fail, 0.36),
]

# lame's tag records the encoder's padding, which the mixer needs to loop without
# a gap. Writing to a file rather than a pipe keeps it.
LAME = ["lame", "--quiet", "-m", "j", "-V", "4", "--noreplaygain"]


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
    for name, synthesise, peak in SOUNDS:
        encode(peak * normalised(synthesise()), directory / name)


if __name__ == "__main__":
    main(Path(sys.argv[1]))
