#!/usr/bin/env python3
"""Prints the first audible sample of a recording of a ramp (see ramp_decoder.h), then the stretches
that play the ramp straight through, one a line: the sample where the stretch starts in the
recording, its length in samples, and the frames of the ramp it plays at its start and its end.  A stretch ends at silence or where the ramp
jumps; stretches of under 200 samples (the fades at a stop or a start) are left out.

  ramp_segments.py RECORDING.wav"""
import subprocess
import sys

import numpy as np

RATE = 44100
FIRST_VALUE = 1000
FRAMES_PER_STEP = 16

raw = subprocess.run(["sox", "-V1", sys.argv[1], "-t", "f32", "-r", str(RATE), "-c", "2", "-"],
                     check=True, stdout=subprocess.PIPE).stdout
left = np.frombuffer(raw, dtype=np.float32)[0::2].astype(np.float64)
loud = np.flatnonzero(np.abs(left)>0.01)
print(loud[0] if len(loud) else -1)
# One step of the ramp at the output's gain: the commonest rise from one sample to the next.
rises = np.diff(left)
rises = rises[(rises>0)&(rises<np.max(np.abs(left), initial=0)/FIRST_VALUE*2)]
if not len(rises):
    sys.exit(0)
values, counts = np.unique(np.round(rises, 9), return_counts=True)
unit = float(np.median(rises[np.abs(rises-values[np.argmax(counts)])<values[np.argmax(counts)]*0.01]))
steps = np.round(left/unit)
audible = steps>=FIRST_VALUE
jump = np.concatenate(([True], np.abs(np.diff(steps))>1))
index = np.arange(len(steps))
start = None
for i in range(len(steps)+1):
    if start is not None and (i == len(steps) or not audible[i] or jump[i]):
        if i-start>=200:
            # The frame at each sample, less its distance from the stretch's start: the middle of
            # each step's frames, so the median is within a frame or two.
            inner = slice(start+20, i-20)
            frames = (steps[inner]-FIRST_VALUE)*FRAMES_PER_STEP+FRAMES_PER_STEP/2
            first = int(np.round(np.median(frames-(index[inner]-start))))
            print(start, i-start, first, first+i-start-1)
        start = None
    if i<len(steps) and audible[i] and start is None:
        start = i
