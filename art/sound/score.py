"""The sneaking tune, in D minor: three sections of eight bars (see notation.py).

The marimba tiptoes through the theme (A), the clarinet repeats it with answers
from the marimba (A again), and the vibraphone makes a run for it (B) until the
band stops short on a chord and creeps, still walking, back to the top.
"""

from notation import Tempo

TEMPO = Tempo(beats_per_minute=112, swing=0.64)
BARS = 24


def _join(*passages):
    return "|".join(passages)


def _repeat(bar, times):
    return _join(*[bar] * times)


_TACET = _repeat(".", 8)

_THEME = """A4 .  A4  G#4 A4  .  F4 . | D4 .  .   E4 F4 D4 . .  |
            Bb4 . Bb4 A4  Bb4 .  G4 . | E4 F4 .   A4 -  -  . .  |
            D5 .  D5  C5  Ab4 .  F4 . | G4 .  Bb4 A4 .  E4 . C#4"""
_FIRST_ENDING = "D4 . F4 . G#4 - - A4 | . . . . . E4 F4 G#4"
_SECOND_ENDING = "F4 . Ab4 F4 G4 E4 . C#4 | D4 - - . . . . ."
_ANSWERS = """. | . . . . . . A5 D5 | . | . . . . . F5 E5 D5 |
              . | . . . . G5 . E5 . | . | ."""
_RUN_UP = ". . . . . F#4 A4 C5"
_BRIDGE = """D5  - -  - -   Bb4 D5  F5 | E5  - - D5 - - Bb4 - |
             C5  - -  - -   A4  C5  E5 | D5  - - C5 - - A4  - |
             Bb4 - -  - -   G4  Bb4 D5 | C#5 - - E5 - - G5  - |
             F5  - D5 . Ab4 -   Bb4 .  | A4  . . .  . . .   ."""
_UNDER_BRIDGE = """F4 - - - | E4 - - . | E4 - - - | D4 - - . |
                   D4 - - - | C#4 - - . | D4 - F4 - | E4 . . . . . . ."""

# The pickup of the first ending leads the loop back into the theme.
_PICKUP = ". . . . . E4 F4 G#4"
MARIMBA = _join(_THEME, _FIRST_ENDING, _ANSWERS, _repeat(".", 7), _PICKUP)
CLARINET = _join(_TACET, _THEME, _SECOND_ENDING, _TACET)
SOFT_CLARINET = _join(_TACET, _TACET, _UNDER_BRIDGE)
VIBRAPHONE = _join(_TACET, _repeat(".", 7), _RUN_UP, _BRIDGE)

_THEME_BASS = """D2 F2 A2 C#3 | D3 A2 F2 F#2 | G2 Bb2 D3 Bb2 | D3 C3 A2 F2 |
                 Bb2 Ab2 F2 Bb2 | A2 G2 E2 A2"""
BASS = _join(
    _THEME_BASS, "D2 A2 Bb2 F2 | A2 G2 E2 C#2",
    _THEME_BASS, "Bb2 F2 A2 E2 | D2 A2 D3 F#2",
    """G2 A2 Bb2 B2 | C3 Bb2 G2 E2 | F2 A2 C3 A2 | Bb2 A2 F2 D2 |
       E2 G2 Bb2 G2 | A2 C#3 E3 A2 | Bb2 Ab2 F2 Bb2 | A2 G2 E2 C#2""")

_VOICINGS = {
    "Dm": "F3+A3+D4", "Gm": "G3+Bb3+D4", "Bb7": "F3+Ab3+D4", "A7": "E3+G3+C#4",
    "D7": "F#3+A3+C4", "Gm7": "F3+Bb3+D4", "C7": "G3+Bb3+E4", "Fmaj7": "A3+C4+E4",
    "Bbmaj7": "F3+A3+D4", "Em7b5": "G3+Bb3+D4",
}
_THEME_CHORDS = ". Dm . Dm | . Dm . . | . Gm . Gm | . Dm . Dm | . Bb7 . Bb7 | . A7 . A7"
_CHORDS = _join(
    _THEME_CHORDS, ". Dm . Bb7 | . A7 . .",
    _THEME_CHORDS, ". Bb7 . A7 | . Dm . D7",
    """Gm7 Gm7 . Gm7 | C7 C7 . C7 | Fmaj7 Fmaj7 . Fmaj7 | Bbmaj7 Bbmaj7 . Bbmaj7 |
       Em7b5 Em7b5 . Em7b5 | A7 A7 . A7 | Bb7 Bb7 Bb7 Bb7 | A7 . . A7""")
GUITAR = " ".join(_VOICINGS.get(step, step) for step in _CHORDS.replace("|", " | ").split())

_BACKBEAT = _join(_repeat(". x . x | . . x . . o x .", 3), ". x . x")
BRUSH_TAPS = _join(_BACKBEAT, ". . x . . o x o", _BACKBEAT, ". . x o x o x o", _BACKBEAT,
                   "x . . o x o x o")
BRUSH_SWEEPS = _repeat("x o x o", 24)
CYMBAL = _join(_TACET, _repeat(". o . o", 8), _repeat("x . x o x . x o", 7), "x")
FOOTSTEPS = _join(_repeat(".", 7), "A5 . E5 . . . . .", _repeat(".", 15), ". . A5 E5 A5 . . .")
