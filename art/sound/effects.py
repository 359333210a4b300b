"""The sound effects. The phrases share the tune's key, since they may play over it."""

import random

import instruments
from dsp import Mix
from notation import Band, Tempo, frequency_of


def button():
    # Blocks that ring a little longer than the band's are heard over it without a sharp peak.
    mix = Mix(0.14, room=0.04)
    mix.add(instruments.wood_block(frequency_of("D5"), 0.1, ring=2), at=0.002)
    mix.add(instruments.wood_block(frequency_of("A5"), 0.1, ring=2), at=0.024, gain=0.9)
    return mix.once()


def key_taking():
    """A ring of keys shaken unevenly, so that the loop does not tick like a clock."""
    keys = [2090, 2370, 2640, 2960, 3310, 3720]
    shakes = [(0.01, 1.0), (0.19, 0.6), (0.43, 0.9), (0.66, 0.55), (0.8, 0.85), (1.0, 0.5)]
    chance = random.Random(4)
    mix = Mix(1.25, room=0.1)
    for at, force in shakes:
        for bounce, key in enumerate(chance.sample(keys, 5)):
            clink = instruments.key_clink(key, seed=chance.randrange(1000))
            mix.add(clink, at, gain=force * 0.88 ** bounce, pan=chance.uniform(-0.35, 0.35))
            at += chance.uniform(0.012, 0.036)
    return mix.looped()


def police_watching():
    mix = Mix(1.15, room=0.14)
    # Lower than a real whistle, which would be shrill at every sweep.
    pitch = frequency_of("A6")
    mix.add(instruments.pea_whistle(pitch, 0.15), at=0, gain=0.85)
    mix.add(instruments.pea_whistle(pitch, 0.55), at=0.21)
    return mix.once()


def level_complete():
    """The theme's first steps, now climbing into D major."""
    mix = Mix(2.7, room=0.18)
    band = Band(mix, Tempo(beats_per_minute=200, swing=0.58))
    climb = "A4 G#4 A4 D5 F#5 . E5 F#5"
    band.play(instruments.marimba, f"{climb} | A5 D6", gain=0.55, pan=0.25)
    band.play(instruments.clarinet, f"{climb} | A5 - - .", gain=0.5, pan=-0.2)
    band.play(instruments.vibraphone, ". | D5+F#5+B5+D6", gain=0.2, pan=0.3)
    band.play(instruments.guitar, "F#3+A3+D4 . G3+B3+E4 G3+C#4+E4 | F#3+A3+D4", gain=0.15, pan=-0.4)
    band.play(instruments.upright_bass, "D2 F#2 G2 A2 | D3", gain=0.5)
    band.drum(instruments.brushed_cymbal, ". | x", gain=0.2, pan=0.4)
    return mix.once()


def level_fail():
    """A trombone stumbles down the stairs, and the bass shuts the door."""
    mix = Mix(2.7, room=0.14)
    band = Band(mix, Tempo(beats_per_minute=150, swing=0.6))
    band.play(instruments.muted_trombone, "F4 E4 D4 - Bb3 G#3 A3 - | - . . .", gain=1.0)
    band.play(instruments.upright_bass, "D3 Bb2 . A2 | . D2 . .", gain=0.7)
    band.drum(instruments.brush_tap, ". | . x . .", gain=0.3)
    return mix.once()
