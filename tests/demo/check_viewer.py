#!/usr/bin/env python3
"""Checks what a viewer sees of the timeline's texts and sprites in frames captured at one frame
every two beats (raw RGB, top row first, frame i at beat 2i).

  check_viewer.py TIMELINE WITH.rgb WITHOUT.rgb WIDTH HEIGHT

WITH holds the whole timeline; WITHOUT the same with every sprite's picture fully transparent.
- Texts: tesseract reads every text that the timeline shows whole, in at least two frames two
  beats or more apart, from frames upscaled, grey and thresholded.
- Sprites: every sprite window changes the picture in most of its frames, and no sprite ever
  changes the left and right edges (where a radius mirror would smear it).
Prints what it found; exits 1 when a check fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import numpy as np

TOKEN = re.compile(r'"((?:[^"\\]|\\.)*)"|([-+]?[0-9.]+)|([A-Za-z_][A-Za-z0-9_]*)|([{};])')


def tokens(text):
	text = re.sub(r"//[^\n]*", "", text)
	for m in TOKEN.finditer(text):
		if m.group(1) is not None:
			yield ("str", m.group(1))
		elif m.group(2) is not None:
			yield ("num", float(m.group(2)))
		elif m.group(3) is not None:
			yield ("word", m.group(3))
		else:
			yield (m.group(4), m.group(4))


def statements(toks):
	"""Statements as (keyword, args, sub-statements) up to the closing brace."""
	result = []
	for kind, value in toks:
		if kind == "}":
			break
		if kind != "word":
			continue
		args, sub = [], []
		for k, v in toks:
			if k == ";":
				break
			if k == "{":
				sub = statements(toks)
			else:
				args.append(v)
		result.append((value, args, sub))
	return result


def windows(stmts, base=0.0, defined=None):
	"""(keyword, args of its statements, start, end) of every action the timeline schedules."""
	defined = {} if defined is None else defined
	out = []
	for kw, args, sub in stmts:
		if kw == "define_action":
			defined[args[0]] = sub
		elif kw in ("segment", "instant"):
			start, end = base+args[0], base+(args[1] if kw == "segment" else args[0])
			for akw, aargs, asub in sub:
				actions = defined[aargs[0]] if akw == "apply" else [(akw, aargs, asub)]
				for a in actions:
					out.append((a[0], {s[0]: s[1] for s in a[2]}, start, end))
		elif kw == "base":
			out += windows(sub, base+args[0], defined)
		elif kw == "repeat":
			inner = windows(sub, 0.0, defined)
			for i in range(int(args[2])):
				origin = base+args[0]+i*args[1]
				out += [(k, a, origin+s, origin+e) for k, a, s, e in inner]
	return out


def load(path, w, h):
	data = np.fromfile(path, dtype=np.uint8)
	n = data.size//(w*h*3)
	return data[:n*w*h*3].reshape(n, h, w, 3)


def read_text(frame, work):
	"""The lines that tesseract reads in a frame."""
	h, w, _ = frame.shape
	ppm = os.path.join(work, "f.ppm")
	png = os.path.join(work, "f.png")
	with open(ppm, "wb") as f:
		f.write(b"P6 %d %d 255\n" % (w, h)+frame.tobytes())
	convert = shutil.which("convert-im6.q16") or "convert"
	# The vignette darkens the text towards the edges, so the threshold lies below the usual 80%.
	subprocess.run([convert, ppm, "-resize", "200%", "-colorspace", "gray", "-threshold", "60%", "-negate", png], check=True)
	env = dict(os.environ, OMP_THREAD_LIMIT="1")
	out = subprocess.run(["tesseract", png, "-", "--psm", "11"], capture_output=True, text=True, env=env).stdout
	return [" ".join(line.split()) for line in out.splitlines()]


def check_texts(scheduled, frames, work):
	failures = []
	for kw, a, start, end in scheduled:
		if kw != "show_text":
			continue
		phrase = a["text"][0]
		read_at = []
		for i in range(int(np.ceil(start/2)), len(frames)):
			beat = 2*i
			if beat >= end:
				break
			if any(phrase in line for line in read_text(frames[i], work)):
				read_at.append(beat)
				if read_at[-1]-read_at[0] >= 2:
					break
		print("\"%s\" (beats %g-%g) read whole at beats %s" % (phrase, start, end, read_at))
		if len(read_at) < 2 or read_at[-1]-read_at[0] < 2:
			failures.append("\"%s\" not read for two beats" % phrase)
	return failures


def check_sprites(scheduled, with_sprites, without):
	failures = []
	n, h, w, _ = with_sprites.shape
	# Every other pixel of every other row is plenty for areas of this size.
	edge = w*15//100//2
	seen = np.zeros(n, dtype=bool)
	smeared = []
	for i in range(n):
		changed = np.abs(with_sprites[i, ::2, ::2].astype(np.int16)-without[i, ::2, ::2]).sum(axis=2) > 48
		seen[i] = changed.sum() >= 40
		if changed[:, :edge].sum()+changed[:, -edge:].sum() > 0.002*edge*h:
			smeared.append(2*i)
	shown = []
	for kw, a, start, end in scheduled:
		if kw != "show_sprite":
			continue
		idx = [i for i in range(n) if start <= 2*i < end]
		count = sum(1 for i in idx if seen[i])
		shown.append(count/max(1, len(idx)))
		if count < 0.75*len(idx) or not idx:
			print("%s (beats %g-%g) seen in %d of %d frames" % (a["texture"][0], start, end, count, len(idx)))
			failures.append("%s at beats %g-%g unseen" % (a["texture"][0], start, end))
	print("sprite windows %d, seen in at least %.0f%% of the frames of each; frames with a sprite's change at the edges %s" %
		(len(shown), 100*min(shown, default=0), smeared))
	if smeared:
		failures.append("sprites at the edges")
	return failures


if __name__ == "__main__":
	timeline, with_path, without_path, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
	with open(timeline) as f:
		scheduled = windows(statements(iter(tokens(f.read()))))
	with_sprites, without = load(with_path, w, h), load(without_path, w, h)
	with tempfile.TemporaryDirectory() as work:
		failures = check_texts(scheduled, with_sprites, work)+check_sprites(scheduled, with_sprites, without)
	if failures:
		print("FAILED: "+", ".join(failures))
		sys.exit(1)
