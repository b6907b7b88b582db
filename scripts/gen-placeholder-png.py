#!/usr/bin/env python3
"""Writes the placeholder image shown in place of a texture that is not loaded yet.

16x16 8-bit RGB, grey level G[x ^ y] with y counted from the top row of the picture: white 8x8
quarters at the top left and bottom right, black ones at the other corners, each split again into
lighter and darker quarters down to single pixels.  Every row uses the Paeth filter, which packs
this pattern best; one IDAT chunk compressed at zlib level 9.
Usage: gen-placeholder-png.py OUTPUT       write the file
       gen-placeholder-png.py --check FILE  exit 1 unless FILE holds exactly these bytes
"""
import struct
import sys
import zlib

SIZE = 16
GREY = [255, 246, 236, 227, 198, 189, 179, 170, 85, 76, 66, 57, 28, 19, 9, 0]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def scanlines():
    out = bytearray()
    prev = bytes(SIZE * 3)
    for y in range(SIZE):
        line = bytes(GREY[x ^ y] for x in range(SIZE) for _ in range(3))
        out.append(4)
        for i, v in enumerate(line):
            left = line[i - 3] if i >= 3 else 0
            up_left = prev[i - 3] if i >= 3 else 0
            out.append((v - paeth(left, prev[i], up_left)) & 0xFF)
        prev = line
    return bytes(out)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png():
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
            + chunk(b'IDAT', zlib.compress(scanlines(), 9)) + chunk(b'IEND', b''))


def main(args):
    if len(args) == 2 and args[0] == '--check':
        with open(args[1], 'rb') as f:
            if f.read() != png():
                print(args[1] + ' differs from what gen-placeholder-png.py writes', file=sys.stderr)
                return 1
        return 0
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    with open(args[0], 'wb') as f:
        f.write(png())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
