"""Signal building blocks. Times are in seconds and frequencies in hertz.

A mono signal is a flat array; a stereo one has a row for each channel.
"""

import numpy as np

RATE = 44100
HIGHEST_PARTIAL = 15000


def samples(seconds):
    return round(seconds * RATE)


def timeline(seconds):
    return np.arange(samples(seconds)) / RATE


def normalised(signal):
    return signal / np.abs(signal).max()


def faded(signal, attack, release):
    """Eases a signal in and out, so that neither end clicks."""
    def ramp(seconds):
        progress = np.arange(signal.shape[-1]) / samples(seconds)
        return np.sin(np.pi / 2 * np.minimum(progress, 1)) ** 2

    return signal * ramp(attack) * ramp(release)[::-1]


def phase_of(frequencies):
    """The phase of an oscillator whose frequency changes from sample to sample."""
    return 2 * np.pi * np.cumsum(frequencies) / RATE


def lowpass_gain(frequency, cutoff):
    return 1 / np.sqrt(1 + (frequency / cutoff) ** 4)


def noise(t, low, high, seed):
    """Band-limited noise with an RMS of 1, the same for the same seed."""
    spectrum = np.fft.rfft(np.random.RandomState(seed).standard_normal(len(t)))
    frequency = np.fft.rfftfreq(len(t), 1 / RATE)
    band = lowpass_gain(frequency, high) * (1 - lowpass_gain(frequency, low))
    signal = np.fft.irfft(spectrum * band, len(t))
    return signal / signal.std()


def ringing(t, frequency, modes):
    """A struck or plucked body. Each mode is (frequency ratio, level, decay time)."""
    return sum(level * np.exp(-t / decay) * np.sin(2 * np.pi * frequency * ratio * t)
               for ratio, level, decay in modes if frequency * ratio < HIGHEST_PARTIAL)


def room_response(seed):
    """The echo of a small room, whose highs die first."""
    t = timeline(1.2)
    bands = [(180, 900, 1.0, 0.16), (900, 3500, 1.3, 0.12), (3500, 8000, 0.9, 0.06)]
    tail = sum(level * noise(t, low, high, seed + low) * np.exp(-t / decay)
               for low, high, level, decay in bands)
    response = np.concatenate([np.zeros(samples(0.014)), faded(tail, 0.01, 0.2)])
    return response / np.sqrt(np.sum(response ** 2))


def convolved(signal, response):
    length = len(signal) + len(response) - 1
    size = 1 << length.bit_length()
    return np.fft.irfft(np.fft.rfft(signal, size) * np.fft.rfft(response, size))[:length]


class Mix:
    """Mono sounds placed in time and across the stereo field of one room."""

    def __init__(self, seconds, room):
        self._length = samples(seconds)
        self._room = room
        self._placed = []

    def add(self, sound, at, gain=1.0, pan=0.0):
        """Places a sound; pan runs from -1 (left) to 1 (right)."""
        angle = (pan + 1) * np.pi / 4
        self._placed.append((samples(at), gain * np.outer([np.cos(angle), np.sin(angle)], sound)))

    def once(self):
        """The mix, with whatever still rings at its end faded out."""
        return faded(self._with_tails()[:, :self._length], 0.0005, self._length / RATE / 8)

    def looped(self):
        """The mix, with whatever still rings at its end wrapped round to its start."""
        sound = self._with_tails()
        sound = np.pad(sound, [(0, 0), (0, -sound.shape[1] % self._length)])
        return sound.reshape(2, -1, self._length).sum(axis=1)

    def _with_tails(self):
        dry = np.zeros((2, max(start + sound.shape[1] for start, sound in self._placed)))
        for start, sound in self._placed:
            dry[:, start:start + sound.shape[1]] += sound
        wet = np.array([convolved(dry.mean(axis=0), room_response(seed)) for seed in (1, 2)])
        return self._room * wet + np.pad(dry, [(0, 0), (0, wet.shape[1] - dry.shape[1])])
