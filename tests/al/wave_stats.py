#!/usr/bin/env python3
"""Prints what a recorded wave file holds: the seconds from the first to the last audible sample of
the left channel, the RMS over that span, its zero crossings and the longest silent gap inside it
in milliseconds. sox converts the file, whatever its sample format."""
import array
import math
import subprocess
import sys

RATE = 44100
THRESHOLD = 0.01

raw = subprocess.run(["sox", sys.argv[1], "-t", "f32", "-r", str(RATE), "-c", "2", "-"],
                     check=True, stdout=subprocess.PIPE).stdout
samples = array.array("f", raw)[0::2]
loud = [i for i, v in enumerate(samples) if abs(v) > THRESHOLD]
if not loud:
    print("0 0 0 0")
    sys.exit(0)
first, last = loud[0], loud[-1]
span = samples[first:last + 1]
rms = math.sqrt(sum(v * v for v in span) / len(span))
crossings = sum(1 for a, b in zip(span, span[1:]) if (a < 0) != (b < 0))
gap = max((b - a for a, b in zip(loud, loud[1:])), default=0)
print(f"{(last - first + 1) / RATE:.4f} {rms:.4f} {crossings} {gap * 1000.0 / RATE:.2f}")
