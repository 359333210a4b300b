"""The band and the props. Each function returns one mono note that peaks at 1.

Pitched instruments take a frequency and the time for which the note is held.
Drums take a seed, so that no two strokes are alike.
"""

import numpy as np

from dsp import faded, lowpass_gain, noise, normalised, phase_of, ringing, timeline


def _string_modes(frequency, pluck_point, cutoff, sustain):
    """Upper partials are weaker, die sooner and run slightly sharp, as on a real string."""
    return [(n * (1 + 4e-5 * n * n),
             np.sin(np.pi * n * pluck_point) / n * lowpass_gain(n * frequency, cutoff),
             sustain / n ** 0.7)
            for n in range(1, 25)]


def _vibrato(t, rate, depth):
    """A frequency factor. Players let vibrato in only once a note has settled."""
    return 1 + depth * np.clip((t - 0.15) / 0.3, 0, 1) * np.sin(2 * np.pi * rate * t)


def upright_bass(frequency, seconds):
    t = timeline(seconds + 0.08)
    # Strong overtones keep the line audible on small speakers.
    string = ringing(t, frequency, _string_modes(frequency, 0.16, cutoff=750, sustain=0.5))
    finger = 0.07 * noise(t, 120, 900, round(frequency)) * np.exp(-t / 0.015)
    return normalised(faded(string + finger, 0.006, 0.12))


def guitar(frequency, seconds):
    t = timeline(seconds + 0.06)
    string = ringing(t, frequency, _string_modes(frequency, 0.22, cutoff=2000, sustain=0.4))
    return normalised(faded(string, 0.003, 0.09))


def marimba(frequency, seconds):
    t = timeline(seconds + 0.45)
    bar = ringing(t, frequency, [(1, 1, 0.19), (3.98, 0.4, 0.05), (9.9, 0.1, 0.015)])
    mallet = 0.06 * noise(t, 500, 2500, round(frequency)) * np.exp(-t / 0.006)
    return normalised(faded(bar + mallet, 0.002, 0.2))


def vibraphone(frequency, seconds):
    t = timeline(seconds + 0.3)
    bar = ringing(t, frequency, [(1, 1, 1.1), (2, 0.05, 0.5), (4, 0.25, 0.25), (10, 0.04, 0.05)])
    motor = 1 - 0.3 * np.sin(np.pi * 5.2 * t) ** 2
    return normalised(faded(bar * motor, 0.002, 0.3))


def clarinet(frequency, seconds):
    t = timeline(seconds + 0.05)
    breath = faded(0.75 + 0.25 * np.exp(-t / 0.12), 0.03, 0.08)
    scoop = 1 - 0.012 * np.exp(-t / 0.03)
    drift = 1 + 0.0006 * noise(t, 2, 14, round(frequency))
    phase = phase_of(frequency * scoop * drift * _vibrato(t, 5.1, 0.004))
    levels = [1, 0.06, 0.6, 0.11, 0.33, 0.09, 0.15, 0.06, 0.06, 0.03, 0.03]
    # A reed brightens as it is blown harder, so high partials come late and leave early.
    reed = sum(level * lowpass_gain(n * frequency, 2400) * breath ** (n / 4) * np.sin(n * phase)
               for n, level in enumerate(levels, 1))
    air = 0.012 * noise(t, 1200, 4000, round(frequency))
    return normalised((reed + air) * breath)


def muted_trombone(frequency, seconds):
    """Every note opens and shuts the mute ("wah"); a long one wobbles and sags."""
    t = timeline(seconds + 0.05)
    sag = 2 ** (-np.maximum(t - 0.45, 0) ** 2 / 3)
    phase = phase_of(frequency * (1 - 0.04 * np.exp(-t / 0.04)) * sag * _vibrato(t, 6, 0.016))
    opening = np.sin(np.pi * (t / t[-1]) ** 0.7) ** 2
    formant = 450 + 950 * opening
    horn = sum(lowpass_gain(n * frequency, formant) / n ** 0.7
               * (1 + 2 * np.exp(-((n * frequency - formant) / 280) ** 2))
               * np.sin(n * phase + 0.3 * n * n)  # Staggered phases keep the wave from spiking.
               for n in range(1, 25))
    return normalised(faded(horn, 0.03, seconds / 3))


def wood_block(frequency, seconds, ring=1.0):
    """A hollow block of wood; ring lengthens its decay."""
    t = timeline(seconds)
    modes = [(1, 1, 0.018), (1.58, 0.35, 0.009), (2.7, 0.2, 0.005)]
    block = ringing(t, frequency, [(ratio, level, ring * decay) for ratio, level, decay in modes])
    return normalised(faded(block, 0.001, 0.02))


def pea_whistle(frequency, seconds):
    t = timeline(seconds)
    pea = np.sin(phase_of(34 + 3 * noise(t, 3, 20, seed=1)))
    pressure = faded(np.ones_like(t), 0.025, 0.07)
    phase = phase_of(frequency * (0.9 + 0.1 * pressure + 0.028 * pea))
    tone = np.sin(phase) + 0.08 * np.sin(2 * phase)
    air = 0.06 * noise(t, frequency, 2 * frequency, seed=2)
    return normalised((tone * (0.7 + 0.3 * pea) + air) * pressure)


def brush_tap(seed):
    t = timeline(0.3)
    wires = noise(t, 1300, 6500, seed) * np.exp(-t / 0.05)
    head = ringing(t, 190, [(1, 0.8, 0.035), (1.6, 0.5, 0.025)])
    return normalised(faded(wires + head, 0.004, 0.1))


def brush_sweep(seed):
    return normalised(faded(noise(timeline(0.5), 1800, 5500, seed), 0.22, 0.28))


def brushed_cymbal(seed):
    t = timeline(0.7)
    ratios = np.random.RandomState(0).uniform(1, 2.6, 40)
    metal = ringing(t, 3800, [(ratio, 0.1, 0.2) for ratio in ratios])
    wires = noise(t, 5000, 10000, seed) * np.exp(-t / 0.07)
    return normalised(faded(metal + wires, 0.003, 0.3))


def key_clink(frequency, seed):
    """A small piece of brass, struck in a different place for each seed."""
    t = timeline(0.35)
    modes = [(1, 1, 0.07), (1.47, 0.7, 0.06), (2.09, 0.55, 0.045), (2.76, 0.4, 0.03),
             (3.9, 0.25, 0.02)]
    weights = np.random.RandomState(seed).uniform(0.3, 1, len(modes))
    metal = ringing(t, frequency, [(ratio, level * weight, decay)
                                   for (ratio, level, decay), weight in zip(modes, weights)])
    contact = 0.2 * noise(t, 2500, 9000, seed) * np.exp(-t / 0.004)
    return normalised(faded(metal + contact, 0.0006, 0.1))
