#!/usr/bin/env python3
"""Checks the built-in function table of the SPIR-V generator against the
published grammar: each row names an instruction of its own set, with as many
operands as the instruction takes after its result, and handler rows name no
instruction.  Usage: check_builtin_table.py TABLE_SOURCE GRAMMAR_DIR"""
import json
import os
import re
import sys

table, grammar_dir = sys.argv[1], sys.argv[2]
core = json.load(open(os.path.join(grammar_dir, "spirv.core.grammar.json")))
glsl = json.load(open(os.path.join(grammar_dir, "extinst.glsl.std.450.grammar.json")))


def value_operands(instruction):
    return [o for o in instruction.get("operands", []) if o["kind"] not in ("IdResultType", "IdResult")]


core_ops = {i["opname"]: value_operands(i) for i in core["instructions"]}
glsl_ops = {i["opname"]: value_operands(i) for i in glsl["instructions"]}

row = re.compile(r'\{ "(\w*)", "(\w*)", "([\w.]*)", (\w+), \{([ \d,]*)\}, (\w+), ([\w:&]+) \}')
rows = row.findall(open(table).read())
errors = []
for name, kinds, instruction_set, opcode, order, capability, handler in rows[:-1]:
    order = [int(x) for x in order.replace(",", " ").split()]
    if handler != "nullptr":
        if opcode != "0" or instruction_set:
            errors.append("%s: a handler row names an instruction" % name)
        continue
    if instruction_set == "GLSL.std.450":
        operands = glsl_ops.get(opcode[len("GLSLstd450"):]) if opcode.startswith("GLSLstd450") else None
    elif not instruction_set:
        operands = core_ops.get(opcode)
    else:
        operands = None
    if operands is None:
        errors.append("%s: %s is not an instruction of set '%s'" % (name, opcode, instruction_set))
        continue
    if len(order) != len(operands):
        errors.append("%s: %d operands, %s takes %d" % (name, len(order), opcode, len(operands)))
    if kinds and sorted(order) != list(range(1, len(kinds)+1)):
        errors.append("%s: the operand order does not use each of the %d arguments once" % (name, len(kinds)))

if len(rows) != 124 or rows[-1][0] != "":
    errors.append("%d rows; expected 123 and an empty terminator" % len(rows))
for e in errors:
    print(e)
print("%d rows checked" % len(rows))
sys.exit(1 if errors else 0)
