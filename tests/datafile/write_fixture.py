#!/usr/bin/env python3
"""Writes the pack files and raw data blobs of the collection tests from a JSON description.

write_fixture.py FIXTURES.json OUTDIR
    FIXTURES maps each file name to {"pack": PACK} or {"raw": RAW}.

    PACK is an object:
      "files": list of {"name": str, "data": str (optional), "slice": [offset, length] (optional),
               "objects": [[name, keyword], ...] (optional)}
      "base_offset": int (optional; computed when absent, left out of the index when null)
      "index_only": bool (optional; no "__end" and no data)
    A file with data and no slice is placed after the previous one; with a slice its data lies at
    base_offset + offset.  Gaps are filled with '.'.

    RAW is an object {"size": int, "flags": int, "data": str (bytes as latin-1), "zlib": bool (optional)}: a blob
    header ("QDR", 1, size as big-endian 64 bits, flags as big-endian 16 bits) and the data,
    compressed with zlib at level 9 when "zlib" is true.
"""
import json
import os
import struct
import sys
import zlib


def index_text(files, base):
    lines = []
    for f in files:
        subs = []
        if f.get("slice") is not None:
            subs.append("slice %d %d;" % tuple(f["slice"]))
        for name, keyword in f.get("objects", []):
            subs.append("object %s %s;" % (json.dumps(name), json.dumps(keyword)))
        body = " { %s }" % " ".join(subs) if subs else ""
        lines.append("file %s%s;" % (json.dumps(f["name"]), body))
    if base is not None:
        lines.append("base_offset %d;" % base)
    return "\n".join(lines) + "\n"


def write_pack(desc, out):
    files = [dict(f) for f in desc["files"]]
    cursor = 0
    for f in files:
        if "data" in f and "slice" not in f:
            f["slice"] = [cursor, len(f["data"].encode())]
            cursor += len(f["data"].encode())
    if desc.get("index_only"):
        with open(out, "wb") as fh:
            fh.write(index_text(files, desc.get("base_offset")).encode())
        return

    if "base_offset" in desc:
        base = desc["base_offset"]
    else:
        base = (len(index_text(files, 0)) // 256 + 1) * 256
    index = (index_text(files, base) + "__end;\n").encode()
    pack = bytearray(index)
    start = base or 0
    for f in files:
        if "data" not in f:
            continue
        data = f["data"].encode()
        pos = start + f["slice"][0]
        if pos < len(index):
            sys.exit("data of %s overlaps the index" % f["name"])
        if len(pack) < pos + len(data):
            pack.extend(b"." * (pos + len(data) - len(pack)))
        pack[pos:pos + len(data)] = data
    with open(out, "wb") as fh:
        fh.write(pack)


def write_raw(out, size, flags, data, compress):
    body = data.encode("latin-1")
    if compress:
        body = zlib.compress(body, 9)
    with open(out, "wb") as fh:
        fh.write(struct.pack(">3sBQH", b"QDR", 1, size, flags) + body)


def main():
    with open(sys.argv[1]) as fh:
        desc = json.load(fh)
    for name, what in desc.items():
        out = os.path.join(sys.argv[2], name)
        if "pack" in what:
            write_pack(what["pack"], out)
        else:
            raw = what["raw"]
            write_raw(out, raw["size"], raw["flags"], raw["data"], raw.get("zlib", False))


if __name__ == "__main__":
    main()
