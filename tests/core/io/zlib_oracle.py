#!/usr/bin/env python3
"""zlib on the other side of the interoperability tests: python's own bindings.

zlib_oracle.py COMMAND SRC DST [SRC DST ...]
"""
import sys
import zlib


def compress_flushed(data):
    # Several sync-flushed pieces, as a writer that flushes now and then makes them.
    c = zlib.compressobj(9)
    pieces = (c.compress(data[i:i + 3000]) + c.flush(zlib.Z_SYNC_FLUSH) for i in range(0, len(data), 3000))
    return b''.join(pieces) + c.flush()


COMMANDS = {
    'compress9': lambda d: zlib.compress(d, 9),
    'compress1': lambda d: zlib.compress(d, 1),
    'compress0': lambda d: zlib.compress(d, 0),
    'compress-flushed': compress_flushed,
    'decompress': zlib.decompress,
    'decompress-partial': lambda d: zlib.decompressobj().decompress(d),
}

command = COMMANDS[sys.argv[1]]
files = sys.argv[2:]
for src, dst in zip(files[0::2], files[1::2]):
    with open(src, 'rb') as f:
        data = f.read()
    with open(dst, 'wb') as f:
        f.write(command(data))
