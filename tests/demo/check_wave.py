#!/usr/bin/env python3
"""Checks that a recording of the demo's output opens with its music: the first SECONDS of the
reference decode are found in the recording by cross-correlation (the output starts after some
silence and latency) and must match it there, up to the output's gain.  With START, the SECONDS
from START on are looked for instead, anywhere in the recording.

  check_wave.py RECORDING.wav REFERENCE.wav SECONDS [START]

sox converts both to 44.1 kHz float stereo, whatever they hold.  The offset is found on the sum of
the channels, the match is measured on each, so swapped channels fail."""
import subprocess
import sys

import numpy as np

RATE = 44100


def stereo(path):
	raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-r", str(RATE), "-c", "2", "-"],
	                     check=True, stdout=subprocess.PIPE).stdout
	frames = np.frombuffer(raw, dtype=np.float32).reshape(-1, 2).astype(np.float64)
	return frames


def locate(signal, template):
	"""Where in the signal the template fits best.  Normalised correlation at every offset, through
	the FFT; without the normalisation the louder, later music of a fading-in opening wins."""
	length = len(template)
	n = 1
	while n<len(signal)+length:
		n *= 2
	corr = np.fft.irfft(np.fft.rfft(signal, n)*np.conj(np.fft.rfft(template, n)), n)[:len(signal)-length+1]
	energy = np.concatenate(([0.0], np.cumsum(signal*signal)))
	window = np.sqrt(np.maximum(energy[length:]-energy[:-length], 0.0))
	corr = np.where(window>1e-9, corr/np.maximum(window, 1e-9), 0.0)
	return int(np.argmax(corr))


def match(played, template):
	"""Normalised correlation, the gain, and the share of the played sound the scaled template
	leaves unexplained."""
	denom = np.linalg.norm(played)*np.linalg.norm(template)
	similarity = float(np.dot(played, template)/denom) if denom else 0.0
	gain = float(np.dot(played, template)/np.dot(template, template))
	residual = float(np.linalg.norm(played-gain*template)/max(np.linalg.norm(played), 1e-12))
	return similarity, gain, residual


def main():
	recording_lr = stereo(sys.argv[1])
	reference_lr = stereo(sys.argv[2])
	recording = recording_lr.sum(axis=1)
	length = int(float(sys.argv[3])*RATE)
	start = int(float(sys.argv[4])*RATE) if len(sys.argv) > 4 else 0
	reference_lr = reference_lr[start:]
	template = reference_lr[:length].sum(axis=1)
	if len(template)<length or not np.any(template):
		print("FAIL: the reference has no %s s opening" % sys.argv[3])
		return 1
	if len(recording)<length:
		print("FAIL: the recording holds %.3f s, less than the %s s compared" % (len(recording)/RATE, sys.argv[3]))
		return 1

	offset = locate(recording, template)
	played = recording_lr[offset:offset+length].ravel()
	template = reference_lr[:length].ravel()
	similarity, gain, residual = match(played, template)
	before = float(np.max(np.abs(recording[:offset]), initial=0.0))
	print("offset %.4f s, gain %.3f, similarity %.5f, residual %.5f, loudest before %.5f"
	      % (offset/RATE, gain, similarity, residual, before))
	failed = 0
	if similarity<0.99 or residual>0.15:
		print("FAIL: the recording's opening does not match the music")
		failed = 1
	if gain<0.1:
		print("FAIL: the music plays at a gain of %.3f" % gain)
		failed = 1
	# Nothing audible before the music: the opening is the music's, not something else's.
	if start == 0 and before>0.01:
		print("FAIL: sound before the music starts")
		failed = 1
	return failed


if __name__ == "__main__":
	sys.exit(main())
