"""Seats the band and balances it for the tune in score.py."""

import instruments
import score
from dsp import Mix
from notation import BEATS_PER_BAR, Band


def tune():
    mix = Mix(score.TEMPO.seconds(score.BARS * BEATS_PER_BAR), room=0.16)
    band = Band(mix, score.TEMPO)
    band.play(instruments.upright_bass, score.BASS, gain=0.8, hold=0.8)
    band.play(instruments.guitar, score.GUITAR, gain=0.23, pan=-0.45, hold=0.35)
    band.play(instruments.marimba, score.MARIMBA, gain=0.7, pan=0.25)
    band.play(instruments.clarinet, score.CLARINET, gain=0.39, pan=-0.15, hold=0.75)
    band.play(instruments.clarinet, score.SOFT_CLARINET, gain=0.14, pan=-0.3, hold=0.97)
    band.play(instruments.vibraphone, score.VIBRAPHONE, gain=0.38, pan=0.25)
    band.play(instruments.wood_block, score.FOOTSTEPS, gain=0.6, pan=0.5)
    band.drum(instruments.brush_tap, score.BRUSH_TAPS, gain=0.34, pan=0.15)
    band.drum(instruments.brush_sweep, score.BRUSH_SWEEPS, gain=0.08, pan=-0.2)
    band.drum(instruments.brushed_cymbal, score.CYMBAL, gain=0.14, pan=0.45)
    return mix.looped()
