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


def _biquad(frequency, b, a):
    """The response at these frequencies of a filter with these coefficients."""
    z = np.exp(-2j * np.pi * frequency / RATE)
    return np.polyval(b[::-1], z) / np.polyval(a[::-1], z)


def _ear(frequency):
    """How a loudness meter hears: a shelf lifts the highs by 4 dB, and a high-pass cuts rumble."""
    k, q = np.tan(np.pi * 1681.974450955533 / RATE), 0.7071752369554196
    lift = 10 ** (3.999843853973347 / 20)
    edge = lift ** 0.4996667741545416
    shelf = _biquad(frequency, [lift + edge * k / q + k * k, 2 * (k * k - lift), lift - edge * k / q + k * k],
                    [1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k])
    k, q = np.tan(np.pi * 38.13547087602444 / RATE), 0.5003270373238773
    high_pass = _biquad(frequency, [1, -2, 1], [1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k])
    return shelf * high_pass


def _lufs(power):
    return -0.691 + 10 * np.log10(np.maximum(power, 1e-20))


def loudness(sound):
    """The integrated and the loudest momentary loudness of a stereo sound in LUFS, read as a
    broadcast meter reads them: in windows of 400 ms every 100 ms, with its two gates."""
    padded = np.pad(sound, [(0, 0), (samples(0.4), samples(0.9))])
    frequency = np.fft.rfftfreq(padded.shape[1], 1 / RATE)
    heard = np.fft.irfft(np.fft.rfft(padded) * _ear(frequency), padded.shape[1])
    energy = np.cumsum(np.pad((heard ** 2).sum(axis=0), (1, 0)))
    window = samples(0.4)
    starts = np.arange(0, len(energy) - window, samples(0.1))
    power = (energy[starts + window] - energy[starts]) / window
    audible = power[_lufs(power) > -70]
    loud = audible[_lufs(audible) > _lufs(audible.mean()) - 10]
    return _lufs(loud.mean()), _lufs(power).max()


def limited(sound, ceiling, seconds=0.004):
    """Turns the loudest moments down to the ceiling, easing in before each and out after it."""
    reach = samples(seconds)
    needed = np.minimum(1, ceiling / np.maximum(np.abs(sound).max(axis=0), 1e-9))
    # Wrapping round keeps a loop's gain continuous across its seam; the other sounds end in
    # silence, which it leaves alone.
    window = np.lib.stride_tricks.sliding_window_view(np.pad(needed, reach, mode="wrap"), 2 * reach + 1)
    lowest = window.min(axis=1)
    ease = np.hanning(2 * reach + 3)[1:-1]
    # The eased gain at any moment is an average of minima that each include that moment's need.
    gain = np.convolve(np.pad(lowest, reach, mode="wrap"), ease / ease.sum(), mode="valid")
    return sound * gain
