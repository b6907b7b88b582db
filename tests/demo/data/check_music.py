#!/usr/bin/env python3
"""Checks the demo's music with tools written by others: ogginfo says the stream
is valid and how long it plays; oggdec decodes it, and the decoded samples must
show a beat onset every 0.5 s in the sections with drums, and a quieter intro
and outro than the full section.

  check_music.py MUSIC.ogg"""
import os
import re
import subprocess
import sys
import tempfile
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop

RATE = 44100
BEAT = 0.5
FRAME_SAMPLES = 220
FRAME = FRAME_SAMPLES / RATE
# Levels are measured over 20 ms, longer than a period of the kick's low end.
WINDOW_FRAMES = 4
# Sections with a kick on every beat, in seconds.
DRUM_SECTIONS = [(32, 64), (80, 128)]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def playback_seconds(path):
    info = subprocess.run(["ogginfo", path], capture_output=True, text=True)
    if info.returncode != 0:
        fail("ogginfo rejects the stream:\n" + info.stdout + info.stderr)
    if re.search(r"^(WARNING|Warning|ERROR|Error)", info.stdout + info.stderr, re.M):
        fail("ogginfo warns:\n" + info.stdout + info.stderr)
    m = re.search(r"Playback length: (\d+)m:([\d.]+)s", info.stdout)
    if not m:
        fail("ogginfo gives no playback length:\n" + info.stdout)
    return int(m.group(1)) * 60 + float(m.group(2))


def decode_mono(path):
    """16-bit mono samples as bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "music.raw")
        subprocess.run(["oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, path], check=True)
        with open(raw, "rb") as f:
            stereo = f.read()
    if sys.byteorder != "little":
        stereo = audioop.byteswap(stereo, 2)
    return audioop.tomono(stereo, 2, 0.5, 0.5)


def frame_energies(mono):
    """RMS level of the WINDOW that starts at each frame; windows overlap."""
    step = FRAME_SAMPLES * 2
    size = WINDOW_FRAMES * step
    return [audioop.rms(mono[i:i + size], 2) for i in range(0, len(mono) - size + 1, step)]


def rises(energies):
    """How much louder each window is than the one just before it, which it does not overlap."""
    lag = WINDOW_FRAMES
    return [0] * lag + [max(0, energies[i] - energies[i - lag]) for i in range(lag, len(energies))]


def beat_onsets(rise, start, end):
    """For each beat of the section: when, within the half beat around it, the level rises most,
    and whether that rise stands out (four times the median rise of the section)."""
    first, last = int(start / FRAME), int(end / FRAME)
    threshold = 4 * sorted(rise[first:last])[(last - first) // 2]
    found = []
    for k in range(int((end - start) / BEAT)):
        beat = start + k * BEAT
        lo, hi = int((beat - BEAT / 2) / FRAME), int((beat + BEAT / 2) / FRAME)
        best = max(range(lo, hi), key=lambda i: rise[i])
        found.append((beat, best * FRAME, rise[best] > threshold))
    return found


def rms(mono, start, end):
    return audioop.rms(mono[int(start * RATE) * 2:int(end * RATE) * 2], 2)


def main():
    path = sys.argv[1]
    seconds = playback_seconds(path)
    if not 120 <= seconds <= 180:
        fail("plays for %.1f s" % seconds)

    mono = decode_mono(path)
    rise = rises(frame_energies(mono))
    for start, end in DRUM_SECTIONS:
        bad = [(beat, round(t, 3)) for beat, t, strong in beat_onsets(rise, start, end)
               if not strong or abs(t - beat) > 0.03]
        if bad:
            fail("beats without their onset in %d-%d s (beat, strongest rise): %s" % (start, end, bad[:8]))

    full = rms(mono, 96, 128)
    for name, (start, end) in (("intro", (0, 16)), ("outro", (136, 144))):
        level = rms(mono, start, end)
        if level > 0.6 * full:
            fail("%s level %.3f against %.3f in the full section" % (name, level, full))
    print("music: %.1f s, beats found in every drum section" % seconds)


main()
