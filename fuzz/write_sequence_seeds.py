#!/usr/bin/env python3
"""Writes a sequence file in the binary and JSON forms for sequence_file_fuzz.

Usage: write_sequence_seeds.py OUTDIR      writes OUTDIR/timeline.qdb and OUTDIR/timeline.json
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "datafile", "fixtures"))
import write_forms  # noqa: E402

MARK = ("mark", [], [("weight", [("f", 2.0)], [])])
ANIMATE = ("animate", [], [("target", [("s", "thing")], []), ("animation", [("s", "a.anim")], [])])

BINARY = [
    ("bpm", [("f", 140.0)], []),
    ("music", [("s", "song.ogg")], []),
    ("define_action", [("s", "pulse")], [MARK]),
    ("base", [("f", 4.0)], [
        ("segment", [("f", 0.0), ("f", 8.0)], [ANIMATE, ("apply", [("s", "pulse")], [])]),
        ("repeat", [("f", 8.0), ("f", 4.0), ("i", 3)], [
            ("instant", [("f", 1.0)], [MARK]),
        ]),
    ]),
]

# JSON values carry one argument each: statements with one argument and blocks of them.
JSON = [
    ("bpm", [("f", 90.0)], []),
    ("music", [("s", "x.ogg")], []),
    ("instant", [("f", 2.0)], []),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "timeline.qdb"), "wb") as f:
        f.write(write_forms.binary_form(BINARY))
    with open(os.path.join(out, "timeline.json"), "w") as f:
        f.write(write_forms.json_form(JSON))


main()
