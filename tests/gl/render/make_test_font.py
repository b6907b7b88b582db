#!/usr/bin/env python3
"""The test font: a white atlas PNG and its ".font" file, and the pixel columns
that a string in that font lights when drawn centred.

  make_test_font.py write DIR              writes DIR/test.font and DIR/test_font.png
  make_test_font.py columns FONT TEXT W S  columns lit by TEXT centred on x = 0 in a
                                           view W pixels wide showing S pixels per unit
"""
import re
import struct
import sys
import zlib

FONT = """native_size 16;
ascent 12;
descent 3;
cap_height 10;
x_height 6;
texture "test_font.png";
glyph 65
{
	texcoords 0 0 0.5 1;
	size 10.25 12;
	offset 1.25 0;
	advance 11;
};
glyph 86
{
	texcoords 0.5 0 1 1;
	size 8.75 12;
	offset 4.25 0;
	advance 10.5;
};
kerning 65 86 -2.5;
"""


def png(width, height, rgba):
	def chunk(kind, data):
		body = kind+data
		return struct.pack(">I", len(data))+body+struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
	rows = b"".join(b"\0"+bytes(rgba)*width for _ in range(height))
	header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
	return b"\x89PNG\r\n\x1a\n"+chunk(b"IHDR", header)+chunk(b"IDAT", zlib.compress(rows, 9))+chunk(b"IEND", b"")


def write(directory):
	with open(directory+"/test.font", "w") as f:
		f.write(FONT)
	with open(directory+"/test_font.png", "wb") as f:
		f.write(png(16, 8, (255, 255, 255, 255)))


def read_font(path):
	"""Glyphs as {code: (advance, width, offset_x)} and kerning as {(a, b): d}."""
	text = open(path).read()
	glyphs = {}
	for code, body in re.findall(r"glyph\s+(\d+)\s*\{([^}]*)\}", text):
		values = dict((m[0], [float(v) for v in m[1].split()]) for m in re.findall(r"(\w+)\s+([^;]*);", body))
		glyphs[int(code)] = (values["advance"][0], values["size"][0], values["offset"][0])
	kerning = {}
	for a, b, d in re.findall(r"kerning\s+(\d+)\s+(\d+)\s+(-?[\d.]+);", text):
		kerning[(int(a), int(b))] = float(d)
	return glyphs, kerning


def columns(path, text, view_width, scale):
	glyphs, kerning = read_font(path)
	codes = [ord(c) for c in text]
	width = 0.0
	for i, c in enumerate(codes):
		width += glyphs[c][0]
		if i+1 < len(codes):
			width += kerning.get((c, codes[i+1]), 0.0)
	lit = set()
	pen = -width/2
	for i, c in enumerate(codes):
		advance, size, offset = glyphs[c]
		left = (pen+offset)*scale+view_width/2
		right = (pen+offset+size)*scale+view_width/2
		# A pixel is lit when its centre lies inside the quad.
		lit.update(x for x in range(view_width) if left <= x+0.5 < right)
		if i+1 < len(codes):
			pen += advance+kerning.get((c, codes[i+1]), 0.0)
	return sorted(lit)


if __name__ == "__main__":
	if sys.argv[1] == "write":
		write(sys.argv[2])
	else:
		print(" ".join(str(c) for c in columns(sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5]))))
