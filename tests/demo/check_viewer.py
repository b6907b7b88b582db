#!/usr/bin/env python3
"""Checks what a viewer sees and hears of the whole timeline.

  check_viewer.py groups TIMELINE
      prints the sprite pictures that one capture may make transparent together, a capture a line:
      pictures whose windows never overlap.
  check_viewer.py TIMELINE WIDTH HEIGHT MUSIC.wav WITH.rgb STREAM FPS CLEARED...
      WITH holds the timeline at one frame every two beats (raw RGB, top row first, frame i at beat
      2i); each CLEARED, "PICTURE,PICTURE...=FILE", the same with those sprites' pictures
      transparent.  STREAM, a file or a pipe read once from start to end, holds the timeline at FPS
      frames a second with every sprite's picture transparent.

- Texts: the timeline shows at least three; tesseract reads each whole in two frames two beats or
  more apart, from frames upscaled, grey and thresholded; no letter of the texts' grey elsewhere in
  those frames is much larger than the largest of the copy that reads; and in every STREAM frame of
  its window the copy that reads keeps its letters.
- Sprites: every sprite window changes the picture in most of its frames by that sprite's own pixels
  (against the capture with its picture transparent), and no sprite ever changes the left and right
  edges (where a radius mirror would smear it).
- Folds: the STREAM frames over the checkerboard and the rays show no thin straight line through
  the centre.
- The end: the frames of the last beat are black, the last one wholly, and the music's last second
  peaks below -60 dBFS.
Prints what it found; exits 1 when a check fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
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


def settings(stmts):
	"""The top-level statements without a block, such as bpm, by keyword."""
	return {kw: args for kw, args, sub in stmts if not sub}


def load(path, w, h):
	data = np.fromfile(path, dtype=np.uint8)
	n = data.size//(w*h*3)
	return data[:n*w*h*3].reshape(n, h, w, 3)


def stream(path, w, h):
	"""The frames of a file or a pipe, one at a time."""
	size = w*h*3
	with open(path, "rb") as f:
		while True:
			data = f.read(size)
			if len(data) < size:
				return
			yield np.frombuffer(data, dtype=np.uint8).reshape(h, w, 3)


def convert():
	return shutil.which("convert-im6.q16") or "convert"


def read_lines(frame, work):
	"""The lines that tesseract reads in a frame, each a list of (word, (x0, y0, x1, y1)) in the
	frame's pixels."""
	h, w, _ = frame.shape
	ppm = os.path.join(work, "f.ppm")
	png = os.path.join(work, "f.png")
	with open(ppm, "wb") as f:
		f.write(b"P6 %d %d 255\n" % (w, h)+frame.tobytes())
	# The vignette darkens the text towards the edges, so the threshold lies below the usual 80%.
	subprocess.run([convert(), ppm, "-resize", "200%", "-colorspace", "gray", "-threshold", "60%", "-negate", png], check=True)
	env = dict(os.environ, OMP_THREAD_LIMIT="1")
	out = subprocess.run(["tesseract", png, "-", "--psm", "11", "tsv"], capture_output=True, text=True, env=env).stdout
	lines = {}
	for row in out.splitlines()[1:]:
		col = row.split("\t")
		if len(col) < 12 or not col[11].strip():
			continue
		x, y, bw, bh = (int(v) for v in col[6:10])
		lines.setdefault(tuple(col[1:5]), []).append((col[11].strip(), (x//2, y//2, (x+bw+1)//2, (y+bh+1)//2)))
	return list(lines.values())


def find_phrase(lines, phrase):
	"""The box of the fewest words that read as the phrase, or None."""
	for words in lines:
		for i in range(len(words)):
			for j in range(i+1, len(words)+1):
				if phrase in " ".join(word for word, _ in words[i:j]):
					boxes = [box for _, box in words[i:j]]
					return tuple(f(b[k] for b in boxes) for k, f in enumerate((min, min, max, max)))
	return None


def text_mask(frame, box):
	"""The pixels of the texts' light grey, as bright as half the reading copy in BOX or more (the
	vignette and the fade darken it)."""
	f = frame.astype(np.int16)
	low = f.min(axis=2)
	x0, y0, x1, y1 = box
	level = np.percentile(low[y0:y1, x0:x1], 97)
	return (f.max(axis=2)-low <= 16) & (low >= 0.5*level)


def components(mask):
	"""(area, (x0, y0, x1, y1)) of the 8-connected parts of a mask, as ImageMagick finds them."""
	h, w = mask.shape
	pgm = b"P5 %d %d 255\n" % (w, h)+(mask.astype(np.uint8)*255).tobytes()
	out = subprocess.run([convert(), "pgm:-", "-define", "connected-components:verbose=true", "-connected-components", "8", "null:"],
		input=pgm, capture_output=True, check=True).stdout.decode()
	found = []
	for m in re.finditer(r"^\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ (\d+) gray\(255\)", out, re.M):
		bw, bh, x, y, area = (int(v) for v in m.groups())
		found.append((area, (x, y, x+bw, y+bh)))
	return found


def larger_copy(frame, box):
	"""The area of the largest letter in the texts' grey outside BOX over that of the largest
	inside it: a copy drawn twice as large has letters of four times the area."""
	parts = components(text_mask(frame, box))
	def inside(b):
		cx, cy = (b[0]+b[2])/2, (b[1]+b[3])/2
		return box[0] <= cx < box[2] and box[1] <= cy < box[3]
	own = max((a for a, b in parts if inside(b)), default=0)
	other = max((a for a, b in parts if not inside(b)), default=0)
	return other/max(own, 1)


def check_texts(scheduled, frames, work):
	"""Reads the texts; returns the failures and (phrase, start, end, beat, box) of each text read,
	with the first beat it was read at and the box of the copy that read."""
	failures = []
	read = []
	texts = [(a["text"][0], start, end) for kw, a, start, end in scheduled if kw == "show_text"]
	if len(texts) < 3:
		failures.append("the timeline shows %d texts, not at least 3" % len(texts))
	h, w = frames.shape[1:3]
	for phrase, start, end in texts:
		read_at = []
		ratios = []
		for i in range(int(np.ceil(start/2)), len(frames)):
			beat = 2*i
			if beat >= end:
				break
			box = find_phrase(read_lines(frames[i], work), phrase)
			if box is None:
				continue
			box = (max(0, box[0]-3), max(0, box[1]-3), min(w, box[2]+3), min(h, box[3]+3))
			read_at.append(beat)
			if len(read_at) == 1:
				read.append((phrase, start, end, beat, box))
			ratio = larger_copy(frames[i], box)
			ratios.append(round(ratio, 2))
			if ratio > 1.3:
				failures.append("\"%s\" at beat %g drawn elsewhere with letters of %.1f times the area" % (phrase, beat, ratio))
			if read_at[-1]-read_at[0] >= 2:
				break
		print("\"%s\" (beats %g-%g) read whole at beats %s; its largest letter outside the copy that reads, by area: %s" %
			(phrase, start, end, read_at, ratios))
		if len(read_at) < 2 or read_at[-1]-read_at[0] < 2:
			failures.append("\"%s\" not read for two beats" % phrase)
	return failures, read


def widened(mask):
	out = mask.copy()
	out[1:] |= mask[:-1]
	out[:-1] |= mask[1:]
	out[:, 1:] |= mask[:, :-1]
	out[:, :-1] |= mask[:, 1:]
	return out


class TextsStayWhole:
	"""The reading copy of each text through its window: every pixel of the texts' grey in the
	frame it was read in stays so, give or take a pixel, in every frame of the window (a wedge
	turning in cuts letters off)."""

	def __init__(self, read):
		self.read = read
		self.masks = {}

	def add(self, beat, frame):
		for phrase, start, end, read_beat, box in self.read:
			if start <= beat < end:
				x0, y0, x1, y1 = box
				self.masks.setdefault(phrase, []).append((beat, text_mask(frame, box)[y0:y1, x0:x1]))

	def failures(self):
		failures = []
		for phrase, start, end, read_beat, box in self.read:
			masks = self.masks.get(phrase, [])
			reference = min(masks, key=lambda m: abs(m[0]-read_beat), default=(0, None))[1]
			cut = [beat for beat, mask in masks if (reference & ~widened(mask)).sum() > 4]
			print("\"%s\" followed over %d frames, letters cut at beats %s" % (phrase, len(masks), cut))
			if not masks or cut:
				failures.append("\"%s\" not whole through its window" % phrase)
		return failures


class Tears:
	"""Thin straight lines through the centre.  Along rays from the centre each pixel is set against
	the pixels two and a half to its sides, and those against the pixels five to its sides, averaged over a
	few pixels along the ray (the grain is random from pixel to pixel).  A pixel beyond both its
	sides by more than the picture changes from there on stands out as a line of its own; a fold's
	mirror edge changes as steadily beyond it as up to it, and an edge of a cell is a step.  Such
	pixels over most of a stretch of a ray are a tear."""
	ANGLES = 720
	AVERAGE = 6
	STRETCH = 32
	LEVEL = 30

	def __init__(self, w, h, windows):
		self.windows = windows
		self.frames = 0
		self.torn = []
		angle = np.arange(self.ANGLES)*2*np.pi/self.ANGLES
		ux, uy = np.cos(angle)[:, None], np.sin(angle)[:, None]
		# From outside a sprite-sized centre, where the fold's wedges are too narrow to tell apart.
		r = np.arange(h//9, int(np.hypot(w, h)/2))
		cx, cy = (w-1)/2, (h-1)/2
		def at(side):
			x = np.rint(cx+r*ux-side*uy).astype(int)
			y = np.rint(cy+r*uy+side*ux).astype(int)
			return np.clip(y, 0, h-1)*w+np.clip(x, 0, w-1), (x >= 0) & (x < w) & (y >= 0) & (y < h)
		points = [at(side) for side in (0, -2.5, 2.5, -5, 5)]
		self.points = [p for p, _ in points]
		self.inside = np.logical_and.reduce([inside for _, inside in points])[:, self.AVERAGE-1:]

	def along(self, values):
		total = np.pad(np.cumsum(values, axis=1, dtype=np.int32), ((0, 0), (1, 0)))
		return total[:, self.AVERAGE:]-total[:, :-self.AVERAGE]

	def add(self, beat, frame):
		if not any(start <= beat < end for start, end in self.windows):
			return
		self.frames += 1
		grey = frame.reshape(-1, 3).sum(axis=1, dtype=np.int16)
		on, left, right, far_left, far_right = (self.along(grey[p]) for p in self.points)
		beyond = np.maximum(np.minimum(left, right)-on, on-np.maximum(left, right))
		stands_out = beyond-np.maximum(np.abs(left-far_left), np.abs(right-far_right)) > self.LEVEL*self.AVERAGE
		total = np.pad(np.cumsum(stands_out & self.inside, axis=1), ((0, 0), (1, 0)))
		if (total[:, self.STRETCH:]-total[:, :-self.STRETCH]).max() >= self.STRETCH-2:
			self.torn.append(beat)

	def failures(self):
		print("frames over the checkerboard and the rays %d, torn at beats %s" % (self.frames, self.torn))
		if not self.frames:
			return ["no frames over the checkerboard and the rays"]
		return ["tears through the centre"] if self.torn else []


def check_sprites(scheduled, with_sprites, cleared):
	"""CLEARED maps each sprite picture to the frames with it transparent."""
	failures = []
	n, h, w, _ = with_sprites.shape
	edge = w*15//100//2
	smeared = set()
	shown = []
	for kw, a, start, end in scheduled:
		if kw != "show_sprite":
			continue
		picture = a["texture"][0]
		without = cleared[picture]
		idx = [i for i in range(n) if start <= 2*i < end]
		count = 0
		for i in idx:
			# Every other pixel of every other row is plenty to tell a sprite.
			changed = np.abs(with_sprites[i, ::2, ::2].astype(np.int16)-without[i, ::2, ::2]).sum(axis=2) > 48
			count += changed.sum() >= 40
			if changed[:, :edge].sum()+changed[:, -edge:].sum() > 0.002*edge*h:
				smeared.add(2*i)
		shown.append(count/max(1, len(idx)))
		if count < 0.75*len(idx) or not idx:
			print("%s (beats %g-%g) seen in %d of %d frames" % (picture, start, end, count, len(idx)))
			failures.append("%s at beats %g-%g unseen" % (picture, start, end))
	print("sprite windows %d, seen in at least %.0f%% of the frames of each; frames with a sprite's change at the edges %s" %
		(len(shown), 100*min(shown, default=0), sorted(smeared)))
	if smeared:
		failures.append("sprites at the edges")
	return failures


def clear_groups(scheduled):
	"""Sprite pictures in groups whose windows never overlap, so that one capture can make a group
	transparent and still tell each sprite by its own pixels."""
	spans = {}
	for kw, a, start, end in scheduled:
		if kw == "show_sprite":
			spans.setdefault(a["texture"][0], []).append((start, end))
	def overlap(a, b):
		return any(s < e2 and s2 < e for s, e in spans[a] for s2, e2 in spans[b])
	groups = []
	for picture in spans:
		for group in groups:
			if not any(overlap(picture, other) for other in group):
				group.append(picture)
				break
		else:
			groups.append([picture])
	return groups


class Ending:
	"""The frames of the last beat: black."""

	def __init__(self, last_beat):
		self.last_beat = last_beat
		self.brightest = []

	def add(self, beat, frame):
		if beat >= self.last_beat-1:
			self.brightest.append((beat, int(frame.max())))

	def failures(self):
		print("the last beat's frames at most %s" % max((b for _, b in self.brightest), default=None))
		if not self.brightest or self.brightest[-1][1] > 0 or any(b > 4 for _, b in self.brightest):
			return ["the last beat is not black: %s" % self.brightest]
		return []


def check_music_end(music):
	length = float(subprocess.run(["soxi", "-D", music], capture_output=True, text=True, check=True).stdout)
	out = subprocess.run(["sox", music, "-n", "trim", "%.3f" % (length-1), "stats"], capture_output=True, text=True, check=True).stderr
	peak = float(re.search(r"^Pk lev dB\s+(\S+)", out, re.M).group(1))
	print("the music's last second peaks at %.1f dBFS" % peak)
	return ["the music's last second is not below -60 dBFS"] if peak >= -60 else []


def main(argv):
	if argv[1] == "groups":
		with open(argv[2]) as f:
			for group in clear_groups(windows(statements(iter(tokens(f.read()))))):
				print(" ".join(group))
		return 0
	timeline, w, h, music, with_path, stream_path, fps = argv[1], int(argv[2]), int(argv[3]), argv[4], argv[5], argv[6], float(argv[7])
	with open(timeline) as f:
		stmts = statements(iter(tokens(f.read())))
	scheduled = windows(stmts)
	with_sprites = load(with_path, w, h)
	cleared = {}
	for arg in argv[8:]:
		pictures, path = arg.split("=", 1)
		frames = load(path, w, h)
		for picture in pictures.split(","):
			cleared[picture] = frames
	folds = [(start, end) for kw, a, start, end in scheduled
		if kw == "set_background" and any(k in a["shader"][0] for k in ("checker", "rays"))]
	texts = [(start, end) for kw, a, start, end in scheduled if kw == "show_text"]
	followers = [Tears(w, h, folds), Ending(max(end for _, _, _, end in scheduled))]
	beats_per_frame = settings(stmts)["bpm"][0]/60/fps
	kept = []
	broke = []

	# The stream is read while tesseract reads the other frames, so the capture behind it renders
	# meanwhile; the frames of the texts' windows wait for the boxes that tesseract finds.
	def follow():
		try:
			for i, frame in enumerate(stream(stream_path, w, h)):
				beat = i*beats_per_frame
				for follower in followers:
					follower.add(beat, frame)
				if any(start <= beat < end for start, end in texts):
					kept.append((beat, frame))
		except BaseException as e:
			broke.append(e)
	reader = threading.Thread(target=follow)
	reader.start()
	with tempfile.TemporaryDirectory() as work:
		failures, read = check_texts(scheduled, with_sprites, work)
	failures += check_sprites(scheduled, with_sprites, cleared)
	reader.join()
	if broke:
		raise broke[0]
	whole = TextsStayWhole(read)
	for beat, frame in kept:
		whole.add(beat, frame)
	for follower in [whole]+followers:
		failures += follower.failures()
	failures += check_music_end(music)
	if failures:
		print("FAILED: "+", ".join(failures))
		return 1
	return 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
