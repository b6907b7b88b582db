#!/usr/bin/env python3
"""Damages an Ogg Vorbis file in place: flips 16 bytes in the middle of the first page whose
granule position lies past SECONDS, so that the page fails its checksum and decoders meet a hole
there; or, with --insert, puts BYTES of junk before that page.  Prints the byte offset of the damage.

  damage_ogg.py [--insert BYTES] FILE.ogg SECONDS
"""
import struct
import sys


def pages(data):
	"""(offset, granule position, body offset, body size) of each page."""
	pos = 0
	while pos+27 <= len(data):
		if data[pos:pos+4] != b'OggS':
			raise SystemExit("no page at byte %d" % pos)
		granule = struct.unpack_from('<q', data, pos+6)[0]
		n_segs = data[pos+26]
		body = pos+27+n_segs
		size = sum(data[pos+27:body])
		yield pos, granule, body, size
		pos = body+size


def main():
	args = sys.argv[1:]
	insert = None
	if args[:1] == ['--insert']:
		insert = int(args[1])
		args = args[2:]
	path, seconds = args[0], float(args[1])
	with open(path, 'rb') as f:
		data = bytearray(f.read())
	first = next(pages(data))
	# The identification header: "\x01vorbis", version, channels, then the rate.
	rate = struct.unpack_from('<I', data, first[2]+12)[0]
	for offset, granule, body, size in pages(data):
		if granule > seconds*rate and insert is not None:
			with open(path, 'wb') as f:
				f.write(data[:offset]+b'\x55'*insert+data[offset:])
			print(offset)
			return 0
		if granule > seconds*rate and size >= 64:
			middle = body+size//2
			for i in range(middle, middle+16):
				data[i] ^= 0x5A
			with open(path, 'wb') as f:
				f.write(data)
			print(middle)
			return 0
	raise SystemExit("no page past %s s" % seconds)


if __name__ == '__main__':
	sys.exit(main())
