#!/usr/bin/env python3
"""Checks frames captured from the demo (raw RGB, top row first, one after another).

  check_frames.py look FILE WIDTH HEIGHT    not blank, mirror-symmetric, vignetted
  check_frames.py grain FILE WIDTH HEIGHT   consecutive frames: same picture, new grain
Prints what it measured; exits 1 when a check fails.
"""
import sys
import numpy as np


def load(path, w, h):
	data = np.fromfile(path, dtype=np.uint8)
	n = data.size//(w*h*3)
	return data[:n*w*h*3].reshape(n, h, w, 3).astype(np.float64).mean(axis=3)


def downsample(frame, f):
	h, w = frame.shape
	return frame[:h//f*f, :w//f*f].reshape(h//f, f, w//f, f).mean(axis=(1, 3))


def mirror_errors(frame):
	"""Mean difference between the picture and its mirror image about lines through the centre,
	one per degree from 0 to 179, inside the disc that the kaleidoscope's square covers."""
	h, w = frame.shape
	cy, cx = (h-1)/2, (w-1)/2
	ys, xs = np.mgrid[0:h, 0:w]
	dy, dx = ys-cy, xs-cx
	inside = dx*dx+dy*dy <= (0.9*h/2)**2
	errors = []
	for deg in range(180):
		a = np.radians(deg)
		ux, uy = np.cos(a), np.sin(a)
		d = dx*ux+dy*uy
		rx = np.rint(cx+2*d*ux-dx).astype(int)
		ry = np.rint(cy+2*d*uy-dy).astype(int)
		ok = inside & (rx >= 0) & (rx < w) & (ry >= 0) & (ry < h)
		errors.append(np.abs(frame[ok]-frame[ry[ok], rx[ok]]).mean())
	return np.array(errors)


def look(frames):
	failures = []
	lit = [f for f in frames if f.std() > 2.0]
	print("frames %d, not blank %d" % (len(frames), len(lit)))
	if len(lit) < 0.8*len(frames):
		failures.append("blank frames")

	symmetric = 0
	for f in lit:
		e = mirror_errors(downsample(f, 8))
		# Grain, the camera's tilt and the wedge's soft edges keep the best axis from a perfect match.
		if e.min() < 0.65*np.median(e):
			symmetric += 1
	print("mirror-symmetric %d of %d" % (symmetric, len(lit)))
	if symmetric < 0.8*len(lit):
		failures.append("no mirror symmetry")

	mean = np.mean(lit, axis=0)
	h, w = mean.shape
	c = max(2, h//10)
	corners = np.mean([mean[:c, :c].mean(), mean[:c, -c:].mean(), mean[-c:, :c].mean(), mean[-c:, -c:].mean()])
	centre = mean[h//2-c:h//2+c, w//2-c:w//2+c].mean()
	print("corners %.2f, centre %.2f" % (corners, centre))
	if not corners < centre:
		failures.append("corners not darker")
	return failures


def grain(frames):
	differing = 0
	for a, b in zip(frames, frames[1:]):
		low_a, low_b = downsample(a, 4), downsample(b, 4)
		res_a = a[:low_a.shape[0]*4, :low_a.shape[1]*4]-np.kron(low_a, np.ones((4, 4)))
		res_b = b[:low_b.shape[0]*4, :low_b.shape[1]*4]-np.kron(low_b, np.ones((4, 4)))
		high = np.abs(res_a-res_b).mean()
		low = np.abs(low_a-low_b).mean()
		# The picture moves between frames too: a smooth one at up to one and a half times the grain.
		if high > 0.5 and low < 1.5*high:
			differing += 1
	print("pairs with new grain over the same picture %d of %d" % (differing, len(frames)-1))
	return [] if differing >= 0.7*(len(frames)-1) else ["grain"]


if __name__ == "__main__":
	mode, path, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
	frames = load(path, w, h)
	failures = look(frames) if mode == "look" else grain(frames)
	if failures:
		print("FAILED: "+", ".join(failures))
		sys.exit(1)
