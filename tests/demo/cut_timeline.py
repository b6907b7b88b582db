#!/usr/bin/env python3
"""Cuts a timeline to its first BEATS beats: top-level "segment BEGIN END" and "instant BEAT"
blocks that begin later are dropped and later ends are moved to BEATS; reading stops at the first
"repeat" or "base", after which beats are counted otherwise.

  cut_timeline.py IN OUT BEATS
"""
import re
import sys


def blocks(text):
	"""Top-level statements, each with its text up to and including its ';'."""
	depth = 0
	start = 0
	in_string = False
	for i, ch in enumerate(text):
		if in_string:
			if ch == '"' and text[i-1] != '\\':
				in_string = False
		elif ch == '"':
			in_string = True
		elif ch == '{':
			depth += 1
		elif ch == '}':
			depth -= 1
		elif ch == ';' and depth == 0:
			yield text[start:i+1]
			start = i+1
	yield text[start:]


def cut(text, beats):
	text = re.sub(r'//[^\n]*', '', text)
	out = []
	for stmt in blocks(text):
		head = stmt.strip()
		m = re.match(r'segment\s+([0-9.]+)\s+([0-9.]+)', head)
		if m:
			begin, end = float(m.group(1)), float(m.group(2))
			if begin >= beats:
				continue
			stmt = stmt.replace(m.group(0), 'segment %g %g' % (begin, min(end, beats)), 1)
		m = re.match(r'instant\s+([0-9.]+)', head)
		if m and float(m.group(1)) >= beats:
			continue
		if head.startswith('repeat') or head.startswith('base'):
			break
		out.append(stmt)
	return ''.join(out)


if __name__ == '__main__':
	with open(sys.argv[1]) as f:
		text = f.read()
	with open(sys.argv[2], 'w') as f:
		f.write(cut(text, float(sys.argv[3])))
