#!/usr/bin/env python3
"""Reads a SPIR-V disassembly (spirv-dis --raw-id) on stdin and prints the
interface records a module reader must find: entry points, structs with
member layout, variables with their decorations, specialisation constants.
The format matches what the reflection test prints from its own records."""
import shlex
import sys

STORAGE = {"UniformConstant": 0, "Input": 1, "Uniform": 2, "Output": 3, "Workgroup": 4,
           "CrossWorkgroup": 5, "Private": 6, "Function": 7, "Generic": 8, "PushConstant": 9,
           "AtomicCounter": 10, "Image": 11, "StorageBuffer": 12}
MODELS = {"Vertex": 0, "TessellationControl": 1, "TessellationEvaluation": 2, "Geometry": 3,
          "Fragment": 4, "GLCompute": 5}
BUILTINS = {"Position": 0, "PointSize": 1, "ClipDistance": 3, "CullDistance": 4}

names, member_names, decorations, member_decorations = {}, {}, {}, {}
types, constants, variables, entries, local_sizes = {}, {}, [], [], {}

for line in sys.stdin:
    words = shlex.split(line.strip())
    if not words:
        continue
    result = None
    if len(words) > 2 and words[1] == "=":
        result, words = words[0], words[2:]
    op, args = words[0], words[1:]
    if op == "OpName":
        names[args[0]] = args[1]
    elif op == "OpMemberName":
        member_names[(args[0], int(args[1]))] = args[2]
    elif op == "OpDecorate":
        decorations.setdefault(args[0], {})[args[1]] = args[2] if len(args) > 2 else ""
    elif op == "OpMemberDecorate":
        member_decorations.setdefault((args[0], int(args[1])), {})[args[2]] = args[3] if len(args) > 3 else ""
    elif op == "OpEntryPoint":
        entries.append((MODELS[args[0]], args[2], args[1], args[3:]))
    elif op == "OpExecutionMode" and args[1] == "LocalSize":
        local_sizes[args[0]] = ",".join(args[2:5])
    elif op in ("OpConstant", "OpSpecConstant"):
        constants[result] = (op, args[1])
    elif op in ("OpSpecConstantTrue", "OpConstantTrue"):
        constants[result] = (op, "1")
    elif op in ("OpSpecConstantFalse", "OpConstantFalse"):
        constants[result] = (op, "0")
    elif op.startswith("OpType"):
        types[result] = (op, args)
    elif op == "OpVariable":
        variables.append((result, args[0], args[1]))


def array_size(type_id):
    op, args = types[type_id]
    return int(constants[args[1]][1]) if op == "OpTypeArray" else 0


def struct_of(type_id):
    """The struct under a type, looking through arrays."""
    op, args = types[type_id]
    while op in ("OpTypeArray", "OpTypeRuntimeArray"):
        op, args = types[args[0]]
    return args if op == "OpTypeStruct" else None


def struct_name(type_id):
    op, args = types[type_id]
    while op in ("OpTypeArray", "OpTypeRuntimeArray"):
        type_id = args[0]
        op, args = types[type_id]
    return names.get(type_id, "") if op == "OpTypeStruct" else "-"


def by_id(key):
    return int(key[1:])


out = []
for model, name, fn, iface in sorted(entries, key=lambda e: by_id(e[2])):
    out.append("entry %d %s local=%s iface=%s" % (model, name, local_sizes.get(fn, "0,0,0"),
                                                   ",".join(names.get(i, "") for i in iface)))
for sid, (op, args) in sorted(types.items(), key=lambda t: by_id(t[0])):
    if op != "OpTypeStruct":
        continue
    out.append("struct %s members=%d" % (names.get(sid, ""), len(args)))
    for i, member_type in enumerate(args):
        d = member_decorations.get((sid, i), {})
        stride = decorations.get(member_type, {}).get("ArrayStride", "0")
        out.append("  member %s offset=%s array=%d stride=%s mstride=%s builtin=%s struct=%s" % (
            member_names.get((sid, i), ""), d.get("Offset", "0"), array_size(member_type), stride,
            d.get("MatrixStride", "0"), BUILTINS.get(d.get("BuiltIn"), -1), struct_name(member_type)))
for vid, pointer, storage in sorted(variables, key=lambda v: by_id(v[0])):
    pointee = types[pointer][1][1]
    d = decorations.get(vid, {})
    out.append("variable %s storage=%d location=%s set=%s binding=%s array=%d struct=%s" % (
        names.get(vid, ""), STORAGE[storage], d.get("Location", "-1"), d.get("DescriptorSet", "0"),
        d.get("Binding", "-1"), array_size(pointee), struct_name(pointee)))
for cid, (op, value) in sorted(constants.items(), key=lambda c: by_id(c[0])):
    spec_id = decorations.get(cid, {}).get("SpecId")
    if spec_id is not None:
        out.append("spec %s id=%s value=%s" % (names.get(cid, ""), spec_id, value))
print("\n".join(out))
