"""Reads written parts and plays them into a mix.

A part is a string of bars separated by "|". The steps of a bar share its four
beats equally. A step is a note ("Bb4"), a chord ("F3+A3+D4"), a drum stroke
("x", or "o" for a soft one), a tie ("-") or a rest (".").
"""

import random
from dataclasses import dataclass

import numpy as np

BEATS_PER_BAR = 4
SEMITONES_FROM_A = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
ACCIDENTALS = {"": 0, "#": 1, "b": -1}
STROKES = {"x": 1.0, "o": 0.5}
STRUM_SECONDS = 0.009


def frequency_of(note):
    letter, accidental, octave = note[0], note[1:-1], int(note[-1])
    return 440 * 2 ** (octave - 4 + (SEMITONES_FROM_A[letter] + ACCIDENTALS[accidental]) / 12)


def events(part):
    """Lists [step, first beat, end beat] for everything that sounds."""
    found = []
    for number, bar in enumerate(part.split("|")):
        steps = bar.split()
        edges = BEATS_PER_BAR * np.linspace(number, number + 1, len(steps) + 1)
        for step, start, end in zip(steps, edges, edges[1:]):
            if step == "-":
                found[-1][2] = end
            elif step != ".":
                found.append([step, start, end])
    return found


@dataclass
class Tempo:
    beats_per_minute: float
    swing: float = 0.5  # Where the off-beat falls within its beat.

    def seconds(self, beat):
        whole, fraction = divmod(beat, 1)
        swung = whole + np.interp(fraction, [0, 0.5, 1], [0, self.swing, 1])
        return swung * 60 / self.beats_per_minute


class Band:
    """Plays parts with the small, repeatable unevenness of live players."""

    def __init__(self, mix, tempo):
        self._mix = mix
        self._tempo = tempo
        self._random = random.Random(1)

    def play(self, instrument, part, gain, pan=0.0, hold=0.9):
        """Plays a pitched part; hold is the share of its written length that a note lasts."""
        for chord, start, end in events(part):
            at = self._tempo.seconds(start)
            seconds = hold * (self._tempo.seconds(end) - at)
            for index, note in enumerate(chord.split("+")):
                sound = instrument(frequency_of(note), seconds)
                self._place(sound, at + index * STRUM_SECONDS, gain, pan)

    def drum(self, instrument, part, gain, pan=0.0):
        for seed, (stroke, start, _) in enumerate(events(part)):
            self._place(instrument(seed), self._tempo.seconds(start), gain * STROKES[stroke], pan)

    def _place(self, sound, at, gain, pan):
        # Never early: a loop's seam then falls before the first attack, not inside it.
        lag = self._random.uniform(0.004, 0.012)
        self._mix.add(sound, at + lag, gain * self._random.uniform(0.85, 1), pan)
