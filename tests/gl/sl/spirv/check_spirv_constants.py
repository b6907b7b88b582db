#!/usr/bin/env python3
"""Compares every number of the compiler's SPIR-V header with the published
grammar files: opcodes, operand-kind enumerants and GLSL.std.450 instructions.
Usage: check_spirv_constants.py HEADER GRAMMAR_DIR"""
import json
import os
import re
import sys

header, grammar_dir = sys.argv[1], sys.argv[2]
core = json.load(open(os.path.join(grammar_dir, "spirv.core.grammar.json")))
glsl = json.load(open(os.path.join(grammar_dir, "extinst.glsl.std.450.grammar.json")))

opcodes = {i["opname"]: i["opcode"] for i in core["instructions"]}
kinds = {}
for kind in core["operand_kinds"]:
    values = {}
    for e in kind.get("enumerants", []):
        v = e["value"]
        values[e["enumerant"]] = int(v, 0) if isinstance(v, str) else v
    kinds[kind["kind"]] = values
kinds["GLSLstd450"] = {i["opname"]: i["opcode"] for i in glsl["instructions"]}

text = open(header).read()
errors = []
checked = 0
for m in re.finditer(r"enum\s+(\w+)\s*:[^{]*\{([^}]*)\}", text, re.S):
    kind, body = m.group(1), m.group(2)
    for name, value in re.findall(r"(\w+)\s*=\s*(\w+)", body):
        value = int(value, 0)
        if kind == "Op":
            expected = opcodes.get(name)
        elif kind in kinds:
            if not name.startswith(kind):
                errors.append("%s: %s lacks the kind's prefix" % (kind, name))
                continue
            expected = kinds[kind].get(name[len(kind):])
        else:
            errors.append("unknown kind %s" % kind)
            break
        checked += 1
        if expected != value:
            errors.append("%s %s is %d, the grammar says %s" % (kind, name, value, expected))

magic = re.search(r"MagicNumber\s*=\s*(\w+)", text)
if not magic or int(magic.group(1), 0) != int(core["magic_number"], 0):
    errors.append("MagicNumber differs from the grammar's %s" % core["magic_number"])
checked += 1

if checked == 0:
    errors.append("no enumerators found")
for e in errors:
    print(e)
print("%d numbers checked" % checked)
sys.exit(1 if errors else 0)
