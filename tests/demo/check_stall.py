#!/usr/bin/env python3
"""Runs the demo into OpenAL's wave writer, stalls its main thread for SECONDS (STALLER grabs the X
server, see demo_window.cpp) once its music has played a second and a half, and checks that from
half a second after the stall on the music plays again where the demo's clock stands: in the
music's own time, as far from where it opened as the wall clock has moved, within 0.05 s either
way.  The music opens in the demo's first frame, where its clock starts, so an opening held back
shows as music ahead of the clock after the stall.  The demo must run on
the wall clock (no --fps).

  check_stall.py RECORDING.wav REFERENCE.wav SECONDS STALLER DEMO ARGS...
"""
import os
import struct
import subprocess
import sys
import time

import numpy as np

from check_wave import RATE, locate, match, stereo

# Bytes in a frame of the wave writer's float stereo.
FRAME = 8
# Seconds the music may be off the picture after the stall.
MAX_LAG = 0.05


def data_start(path):
	"""Byte offset of the samples in a wave file still being written; None before its header."""
	try:
		with open(path, "rb") as f:
			head = f.read(4096)
	except FileNotFoundError:
		return None
	pos = 12
	while pos+8<=len(head):
		tag, size = struct.unpack_from("<4sI", head, pos)
		if tag == b"data":
			return pos+8
		pos += 8+size
	return None


def recorded_frames(path, start):
	return max(os.path.getsize(path)-start, 0)//FRAME


def wait_for_music(path, demo, seconds):
	"""Waits until the recording holds SECONDS of sound after the first audible sample; the byte
	offset of its samples then, or None when the demo ended or a minute passed first."""
	deadline = time.monotonic()+60
	start = None
	audible = None
	done = 0
	while time.monotonic()<deadline and demo.poll() is None:
		time.sleep(0.02)
		if start is None:
			start = data_start(path)
			continue
		with open(path, "rb") as f:
			f.seek(start+done*FRAME)
			raw = f.read()
		raw = raw[:len(raw)//FRAME*FRAME]
		if audible is None:
			loud = np.flatnonzero(np.abs(np.frombuffer(raw, dtype=np.float32))>1e-5)
			if len(loud):
				audible = done+loud[0]//2
		done += len(raw)//FRAME
		if audible is not None and done>=audible+seconds*RATE:
			return start
	return None


def main():
	recording_path, reference_path, seconds, staller = sys.argv[1:5]
	# An earlier recording would be taken for this one's start.
	if os.path.exists(recording_path):
		os.remove(recording_path)
	demo = subprocess.Popen(sys.argv[5:])
	start = wait_for_music(recording_path, demo, 1.5)
	if start is None:
		demo.kill()
		demo.wait()
		print("FAIL: no music recorded before the demo ended")
		return 1
	grab = subprocess.Popen([staller, "stall", seconds], stdout=subprocess.PIPE, text=True)
	grab.stdout.readline()
	stalled = time.monotonic()
	stall_frame = recorded_frames(recording_path, start)
	failed = 0
	if grab.wait() != 0:
		print("FAIL: could not grab the X server")
		failed = 1
	stall = time.monotonic()-stalled
	try:
		status = demo.wait(timeout=120)
	except subprocess.TimeoutExpired:
		demo.kill()
		demo.wait()
		print("FAIL: the demo did not end after the stall")
		return 1
	if status != 0:
		print("FAIL: the demo ended with %d" % status)
		failed = 1

	recording_lr = stereo(recording_path)
	reference_lr = stereo(reference_path)
	opening = reference_lr[:RATE].sum(axis=1)
	opened = locate(recording_lr.sum(axis=1), opening)
	similarity, _, _ = match(recording_lr[opened:opened+RATE].ravel(), reference_lr[:RATE].ravel())
	print("music opens at %.4f s (similarity %.5f), stalled at %.4f s for %.3f s"
	      % (opened/RATE, similarity, stall_frame/RATE, stall))
	if similarity<0.99:
		print("FAIL: the recording does not open with the music")
		return 1

	# From half a second after the stall on, a second of the recording against the music around
	# where the demo's clock stands; the search allows for the output's latency.
	window = stall_frame+int((stall+0.5)*RATE)
	played = recording_lr[window:window+RATE]
	expected = window-opened
	slack = RATE//4
	around = reference_lr[max(expected-slack, 0):expected+slack+RATE]
	if len(played)<RATE or len(around)<RATE:
		print("FAIL: the recording or the music ends within a second after the stall")
		return 1
	found = max(expected-slack, 0)+locate(around.sum(axis=1), played.sum(axis=1))
	similarity, gain, residual = match(played.ravel(), reference_lr[found:found+RATE].ravel())
	lag = (expected-found)/RATE
	print("after the stall: %.4f s of the music where %.4f s was due (%.4f s behind), gain %.3f, similarity %.5f, residual %.5f"
	      % (found/RATE, expected/RATE, lag, gain, similarity, residual))
	if similarity<0.99 or residual>0.15 or gain<0.1:
		print("FAIL: the music does not play on after the stall")
		failed = 1
	# Both ends are measured in the recording against the music's own opening, so what is left is
	# the output's period (23 ms) and the decoding before each start, well under this.
	if abs(lag)>MAX_LAG:
		print("FAIL: the music plays %.4f s off the demo's clock after the stall" % lag)
		failed = 1
	return failed


if __name__ == "__main__":
	sys.exit(main())
