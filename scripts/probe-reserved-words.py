#!/usr/bin/env python3
"""Tries keyword-like words as a local variable's name through glslangValidator
and through the GL driver (run it under an X server, e.g. xvfb-run -a), for
every GLSL version, and prints the words that either refuses with the
versions where it does, as rows for the reserved-word table of
gl/sl/transform/reserved_name_renamer.cpp.  A word the oracles take in every
version is left out."""
import ctypes
import itertools
import os
import subprocess
import sys
import tempfile

DESKTOP = [110, 120, 130, 140, 150, 330, 400, 410, 420, 430, 440, 450, 460]
ES = [100, 300, 310, 320]

KEYWORDS = """
attribute const uniform varying buffer shared coherent volatile restrict readonly writeonly atomic_uint layout
centroid flat smooth noperspective patch sample break continue do for while switch case default if else
subroutine in out inout float double int void bool true false invariant precise discard return lowp mediump
highp precision struct common partition active asm class union enum typedef template this resource goto inline
noinline public static extern external interface long short half fixed unsigned superp input output filter
sizeof cast namespace using packed row_major column_major std140 std430 shared demote terminateInvocation
nonuniformEXT devicecoherent queuefamilycoherent workgroupcoherent subgroupcoherent nonprivate
shadercallcoherent pervertexNV perprimitiveNV perviewNV taskNV perprimitiveEXT pervertexEXT
rayPayloadNV rayPayloadEXT rayPayloadInNV rayPayloadInEXT hitAttributeNV hitAttributeEXT callableDataNV
callableDataEXT callableDataInNV callableDataInEXT accelerationStructureNV accelerationStructureEXT
rayQueryEXT fcoopmatNV icoopmatNV ucoopmatNV coopmat hitObjectNV hitObjectAttributeNV
spirv_instruction spirv_execution_mode spirv_execution_mode_id spirv_decorate spirv_decorate_id
spirv_decorate_string spirv_type spirv_storage_class spirv_by_reference spirv_literal
attachmentEXT tileImageEXT __explicitInterpAMD __function texture sampler samplerShadow
""".split()

def type_names():
    names = set()
    scalars = ["float", "double", "int", "uint", "bool"]
    sized = ["float16_t", "float32_t", "float64_t", "int8_t", "int16_t", "int32_t", "int64_t",
             "uint8_t", "uint16_t", "uint32_t", "uint64_t"]
    names.update(scalars + sized)
    prefixes = ["", "b", "i", "u", "d", "h", "f", "f16", "f32", "f64", "i8", "i16", "i32", "i64",
                "u8", "u16", "u32", "u64"]
    for p in prefixes:
        for n in "234":
            names.add(p+"vec"+n)
        for a in "234":
            names.add(p+"mat"+a)
            for b in "234":
                names.add(p+"mat"+a+"x"+b)
    shapes = ["1D", "2D", "3D", "Cube", "2DRect", "1DArray", "2DArray", "CubeArray", "Buffer", "2DMS",
              "2DMSArray", "3DRect"]
    for p in ["", "i", "u", "f16"]:
        for s in shapes:
            for kind in ["sampler", "image", "texture"]:
                names.add(p+kind+s)
                names.add(p+kind+s+"Shadow")
        for s in ["", "MS"]:
            names.add(p+"subpassInput"+s)
        names.add(p+"sampler")
        names.add(p+"samplerExternalOES")
        names.add(p+"sampler2DMSShadow")
    names.add("samplerExternal2DY2YEXT")
    return names

def words():
    return sorted(set(KEYWORDS) | type_names())

def version_line(v):
    return "#version %d%s\n" % (v, " es" if v in ES and v>=300 else "")

def shader(v, w):
    return version_line(v)+"void main()\n{\n  int %s = 1;\n  gl_Position = vec4(float(%s));\n}\n" % (w, w)

def glslang_refused(v, ws):
    """The words of ws that glslangValidator refuses at version v, in one run."""
    with tempfile.TemporaryDirectory() as d:
        paths = {}
        for i, w in enumerate(ws):
            path = os.path.join(d, "w%d.vert" % i)
            with open(path, "w") as f:
                f.write(shader(v, w))
            paths[path] = w
        out = subprocess.run(["glslangValidator"]+list(paths), stdout=subprocess.PIPE, text=True).stdout
        refused, current = set(), None
        for line in out.splitlines():
            if line in paths:
                current = paths[line]
            elif line.startswith("ERROR") and current:
                refused.add(current)
        return refused

class Driver:
    """A compatibility context on the X server, which takes every version."""
    def __init__(self):
        x11 = ctypes.CDLL("libX11.so.6")
        gl = ctypes.CDLL("libGL.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        dpy = x11.XOpenDisplay(None)
        if not dpy:
            sys.exit("no X display")
        gl.glXChooseVisual.restype = ctypes.c_void_p
        attribs = (ctypes.c_int*2)(4, 0)
        vi = gl.glXChooseVisual(ctypes.c_void_p(dpy), x11.XDefaultScreen(ctypes.c_void_p(dpy)), attribs)
        gl.glXCreateContext.restype = ctypes.c_void_p
        ctx = gl.glXCreateContext(ctypes.c_void_p(dpy), ctypes.c_void_p(vi), None, 1)
        root = x11.XDefaultRootWindow(ctypes.c_void_p(dpy))
        depth = ctypes.cast(ctypes.c_void_p(vi+20), ctypes.POINTER(ctypes.c_int))[0]  # XVisualInfo.depth
        x11.XCreatePixmap.restype = ctypes.c_ulong
        pixmap = x11.XCreatePixmap(ctypes.c_void_p(dpy), ctypes.c_ulong(root), 8, 8, depth)
        gl.glXCreateGLXPixmap.restype = ctypes.c_ulong
        glx_pixmap = gl.glXCreateGLXPixmap(ctypes.c_void_p(dpy), ctypes.c_void_p(vi), ctypes.c_ulong(pixmap))
        if not gl.glXMakeCurrent(ctypes.c_void_p(dpy), ctypes.c_ulong(glx_pixmap), ctypes.c_void_p(ctx)):
            sys.exit("no GL context")
        gl.glXGetProcAddress.restype = ctypes.c_void_p
        def proc(name, restype, *args):
            return ctypes.CFUNCTYPE(restype, *args)(gl.glXGetProcAddress(name.encode()))
        self.create = proc("glCreateShader", ctypes.c_uint, ctypes.c_uint)
        self.source = proc("glShaderSource", None, ctypes.c_uint, ctypes.c_int,
                           ctypes.POINTER(ctypes.c_char_p), ctypes.c_void_p)
        self.compile = proc("glCompileShader", None, ctypes.c_uint)
        self.get = proc("glGetShaderiv", None, ctypes.c_uint, ctypes.c_uint, ctypes.POINTER(ctypes.c_int))
        self.delete = proc("glDeleteShader", None, ctypes.c_uint)

    def refuses(self, v, w):
        s = self.create(0x8B31)
        text = (ctypes.c_char_p*1)(shader(v, w).encode())
        self.source(s, 1, text, None)
        self.compile(s)
        status = ctypes.c_int(0)
        self.get(s, 0x8B81, ctypes.byref(status))
        self.delete(s)
        return status.value==0

def ranges(versions, refused):
    """Runs of refusing versions as (from, until) with until 0 for open."""
    runs = []
    for key, group in itertools.groupby(enumerate(versions), lambda iv: refused[iv[1]]):
        group = list(group)
        if key:
            end = group[-1][0]+1
            runs.append((group[0][1], versions[end] if end<len(versions) else 0))
    return runs

def main():
    driver = Driver()
    # A version the driver takes at all: the control word must compile.
    versions = [v for v in DESKTOP+ES if not driver.refuses(v, "plain_name")]
    all_words = words()
    reference = {v: glslang_refused(v, all_words) for v in versions}
    rows = {}
    for w in all_words:
        refused = {}
        for line in (DESKTOP, ES):
            # A version the driver lacks keeps the answer of the one before.
            for i, v in enumerate(line):
                if v in versions:
                    refused[v] = w in reference[v] or driver.refuses(v, w)
                else:
                    refused[v] = i>0 and refused[line[i-1]]
        gl = ranges(DESKTOP, refused)
        es = ranges(ES, refused)
        if gl or es:
            rows[w] = (gl, es)
    for w, (gl, es) in sorted(rows.items()):
        print(w, "desktop", gl, "es", es)

if __name__=="__main__":
    main()
