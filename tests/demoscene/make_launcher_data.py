#!/usr/bin/env python3
"""Writes the data directory of the launcher tests: a UI font whose every printable ASCII glyph
is a solid white box, the texture it samples, and a text technique that draws it.

  make_launcher_data.py DIR      writes DIR/data/...
"""
import os
import struct
import sys
import zlib

MODULE = """import qor_interface;
layout(set=1) uniform sampler2D font_tex;
#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
	passthrough;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main()
{
	frag_color = texture(font_tex, texcoord.xy);
}
"""

TECHNIQUE = """method ""
{
	shader "ui_text.glsl.shader";
};
"""


def png(width, height, rgba):
	def chunk(kind, data):
		body = kind+data
		return struct.pack(">I", len(data))+body+struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
	rows = b"".join(b"\0"+bytes(rgba)*width for _ in range(height))
	header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
	return b"\x89PNG\r\n\x1a\n"+chunk(b"IHDR", header)+chunk(b"IDAT", zlib.compress(rows, 9))+chunk(b"IEND", b"")


def font():
	lines = ["native_size 16;", "ascent 0.75;", "descent 0.25;", "cap_height 0.7;", "x_height 0.5;",
		'texture "ui_font.png";']
	for code in range(33, 127):
		# Every glyph fills the box from the baseline to 0.7 units up.
		lines += ["glyph %d" % code, "{", "\ttexcoords 0.25 0.25 0.75 0.75;", "\tsize 0.5 0.7;",
			"\toffset 0.05 0;", "\tadvance 0.6;", "};"]
	lines += ["glyph 32", "{", "\ttexcoords 0 0 0 0;", "\tsize 0 0;", "\toffset 0 0;", "\tadvance 0.6;", "};"]
	return "\n".join(lines)+"\n"


def main():
	data = os.path.join(sys.argv[1], "data")
	os.makedirs(data, exist_ok=True)
	with open(os.path.join(data, "ui.font"), "w") as f:
		f.write(font())
	with open(os.path.join(data, "ui_font.png"), "wb") as f:
		f.write(png(8, 8, (255, 255, 255, 255)))
	with open(os.path.join(data, "ui_text.glsl"), "w") as f:
		f.write(MODULE)
	with open(os.path.join(data, "ui.tech"), "w") as f:
		f.write(TECHNIQUE)


main()
