#!/usr/bin/env python3
"""Writes the shading language's built-in declarations and two texts that check them.

Usage: gen-builtin-glsl.py OUTPUT           write _builtin.glsl
       gen-builtin-glsl.py --check FILE     exit 1 unless FILE holds exactly that text
       gen-builtin-glsl.py --calls FILE     a shading-language module calling every overload once
       gen-builtin-glsl.py --glsl FILE      the same calls as a GLSL 4.60 fragment shader
"""
import sys

FLOATS = ['float', 'vec2', 'vec3', 'vec4']
INTS = ['int', 'ivec2', 'ivec3', 'ivec4']
UINTS = ['uint', 'uvec2', 'uvec3', 'uvec4']
BOOLS = ['bool', 'bvec2', 'bvec3', 'bvec4']
SCALAR_OF = {}
for group in (FLOATS, INTS, UINTS, BOOLS):
    for t in group:
        SCALAR_OF[t] = group[0]

# (name, columns, column type); the aliases follow.
MATRICES = [('mat2', 2, 'vec2'), ('mat3x2', 3, 'vec2'), ('mat4x2', 4, 'vec2'),
            ('mat2x3', 2, 'vec3'), ('mat3', 3, 'vec3'), ('mat4x3', 4, 'vec3'),
            ('mat2x4', 2, 'vec4'), ('mat3x4', 3, 'vec4'), ('mat4', 4, 'vec4')]
MATRIX_ALIASES = [('mat2x2', 'mat2'), ('mat3x3', 'mat3'), ('mat4x4', 'mat4')]

# name: (dimensions, array, shadow, multisample, lookup coordinate, size result)
SAMPLERS = [
    ('sampler1D', '1', False, False, False, 'float', 'int'),
    ('sampler2D', '2', False, False, False, 'vec2', 'ivec2'),
    ('sampler3D', '3', False, False, False, 'vec3', 'ivec3'),
    ('samplerCube', 'cube', False, False, False, 'vec3', 'ivec2'),
    ('sampler1DArray', '1', True, False, False, 'vec2', 'ivec2'),
    ('sampler2DArray', '2', True, False, False, 'vec3', 'ivec3'),
    ('samplerCubeArray', 'cube', True, False, False, 'vec4', 'ivec3'),
    ('sampler1DShadow', '1', False, True, False, 'vec3', 'int'),
    ('sampler2DShadow', '2', False, True, False, 'vec3', 'ivec2'),
    ('sampler1DArrayShadow', '1', True, True, False, 'vec3', 'ivec2'),
    ('sampler2DArrayShadow', '2', True, True, False, 'vec4', 'ivec3'),
    ('samplerCubeShadow', 'cube', False, True, False, 'vec4', 'ivec2'),
    ('samplerCubeArrayShadow', 'cube', True, True, False, 'vec4', 'ivec3'),
    ('sampler2DMS', '2', False, False, True, None, 'ivec2'),
    ('sampler2DMSArray', '2', True, False, True, None, 'ivec3'),
]
# Level-of-detail query coordinate, by sampler (every kind but the multisample ones).
LOD_COORD = {'sampler1D': 'float', 'sampler2D': 'vec2', 'sampler3D': 'vec3', 'samplerCube': 'vec3',
             'sampler1DArray': 'float', 'sampler2DArray': 'vec2', 'samplerCubeArray': 'vec3',
             'sampler1DShadow': 'float', 'sampler2DShadow': 'vec2', 'sampler1DArrayShadow': 'float',
             'sampler2DArrayShadow': 'vec2', 'samplerCubeShadow': 'vec3',
             'samplerCubeArrayShadow': 'vec3'}
TEXEL_FETCH = [('sampler1D', 'int', 'lod'), ('sampler2D', 'ivec2', 'lod'), ('sampler3D', 'ivec3', 'lod'),
               ('sampler1DArray', 'ivec2', 'lod'), ('sampler2DArray', 'ivec3', 'lod'),
               ('sampler2DMS', 'ivec2', 'sample_index'), ('sampler2DMSArray', 'ivec3', 'sample_index')]

# name: (dimensions, array, multisample, coordinate and size type)
IMAGES = [
    ('image1D', '1', False, False, 'int'),
    ('image2D', '2', False, False, 'ivec2'),
    ('image3D', '3', False, False, 'ivec3'),
    ('imageCube', 'cube', False, False, 'ivec3'),
    ('image1DArray', '1', True, False, 'ivec2'),
    ('image2DArray', '2', True, False, 'ivec3'),
    ('imageCubeArray', 'cube', True, False, 'ivec3'),
    ('image2DMS', '2', False, True, 'ivec2'),
    ('image2DMSArray', '2', True, True, 'ivec3'),
]
IMAGE_SIZE = {'imageCube': 'ivec2'}


def vectors(group):
    return group[1:]


class Overload:
    def __init__(self, ret, name, params, body=None):
        self.ret = ret
        self.name = name
        self.params = params  # list of (type, name)
        self.body = body

    def text(self):
        params = ', '.join('%s %s' % p for p in self.params)
        head = '%s %s(%s)' % (self.ret, self.name, params)
        if self.body is None:
            return head + ';'
        return '%s { return %s; }' % (head, self.body)


def generic(name, groups, params, ret=None):
    """One overload per type of the groups; 'T' in a parameter or the result stands for the type."""
    out = []
    for group in groups:
        for t in group:
            ps = [(t if p == 'T' else p, n) for p, n in params]
            r = t if ret is None else ret(t)
            out.append(Overload(r, name, ps))
    return out


def widening(name, groups, params, call):
    """Vector overloads taking scalars ('S') in some places; the body widens them and calls the
    all-vector overload."""
    out = []
    for group in groups:
        for t in vectors(group):
            s = SCALAR_OF[t]
            ps = [(t if p == 'T' else s if p == 'S' else p, n) for p, n in params]
            args = ', '.join('%s(%s)' % (t, n) if p == 'S' else n for p, n in params)
            out.append(Overload(t, name, ps, '%s(%s)' % (call, args)))
    return out


def float_result(t):
    return 'float'


def bool_vector(t):
    return BOOLS[(FLOATS + INTS + UINTS + BOOLS).index(t) % 4]


def signed(t):
    return INTS[UINTS.index(t)] if t in UINTS else t


def shared_functions():
    f = []
    one = [('T', 'x')]
    f += generic('radians', [FLOATS], [('T', 'deg')])
    f += generic('degrees', [FLOATS], [('T', 'rad')])
    for name in ['sin', 'cos', 'tan', 'asin', 'acos']:
        f += generic(name, [FLOATS], [('T', 'angle')] if name in ('sin', 'cos', 'tan') else one)
    f += generic('atan', [FLOATS], [('T', 'y'), ('T', 'x')])
    f += generic('atan', [FLOATS], [('T', 'y_over_x')])
    for name in ['sinh', 'cosh', 'tanh', 'asinh', 'acosh', 'atanh']:
        f += generic(name, [FLOATS], one)
    f += generic('pow', [FLOATS], [('T', 'x'), ('T', 'y')])
    for name in ['exp', 'log', 'exp2', 'log2', 'sqrt', 'inversesqrt']:
        f += generic(name, [FLOATS], one)

    f += generic('abs', [FLOATS, INTS], one)
    f += generic('sign', [FLOATS, INTS], one)
    for name in ['floor', 'trunc', 'round', 'roundEven', 'ceil', 'fract']:
        f += generic(name, [FLOATS], one)
    f += generic('mod', [FLOATS], [('T', 'x'), ('T', 'y')])
    f += widening('mod', [FLOATS], [('T', 'x'), ('S', 'y')], 'mod')
    for name in ['min', 'max']:
        f += generic(name, [FLOATS, INTS, UINTS], [('T', 'x'), ('T', 'y')])
        f += widening(name, [FLOATS, INTS, UINTS], [('T', 'x'), ('S', 'y')], name)
    f += generic('clamp', [FLOATS, INTS, UINTS], [('T', 'x'), ('T', 'min_val'), ('T', 'max_val')])
    f += widening('clamp', [FLOATS, INTS, UINTS], [('T', 'x'), ('S', 'min_val'), ('S', 'max_val')], 'clamp')
    f += generic('mix', [FLOATS], [('T', 'x'), ('T', 'y'), ('T', 'a')])
    f += widening('mix', [FLOATS], [('T', 'x'), ('T', 'y'), ('S', 'a')], 'mix')
    for group in (FLOATS, INTS, UINTS):
        for i, t in enumerate(group):
            f.append(Overload(t, 'mix', [(t, 'x'), (t, 'y'), (BOOLS[i], 'a')]))
    f += generic('step', [FLOATS], [('T', 'edge'), ('T', 'x')])
    f += widening('step', [FLOATS], [('S', 'edge'), ('T', 'x')], 'step')
    f += generic('smoothstep', [FLOATS], [('T', 'edge0'), ('T', 'edge1'), ('T', 'x')])
    f += widening('smoothstep', [FLOATS], [('S', 'edge0'), ('S', 'edge1'), ('T', 'x')], 'smoothstep')
    f += generic('isnan', [FLOATS], one, bool_vector)
    f += generic('isinf', [FLOATS], one, bool_vector)
    f += generic('fma', [FLOATS], [('T', 'a'), ('T', 'b'), ('T', 'c')])

    f += generic('length', [FLOATS], one, float_result)
    f += generic('distance', [FLOATS], [('T', 'p0'), ('T', 'p1')], float_result)
    f += generic('dot', [FLOATS], [('T', 'x'), ('T', 'y')], float_result)
    f.append(Overload('vec3', 'cross', [('vec3', 'x'), ('vec3', 'y')]))
    f += generic('normalize', [FLOATS], one)
    f += generic('faceforward', [FLOATS], [('T', 'N'), ('T', 'I'), ('T', 'Nref')])
    f += generic('reflect', [FLOATS], [('T', 'I'), ('T', 'N')])
    f += generic('refract', [FLOATS], [('T', 'I'), ('T', 'N'), ('float', 'eta')])

    mats = [m[0] for m in MATRICES]
    f += generic('matrixCompMult', [mats], [('T', 'x'), ('T', 'y')])
    for name, cols, col in MATRICES:
        f.append(Overload(name, 'outerProduct', [(col, 'c'), (FLOATS[cols - 1], 'r')]))
    by_shape = {(cols, int(col[3])): name for name, cols, col in MATRICES}
    for name, cols, col in MATRICES:
        f.append(Overload(by_shape[(int(col[3]), cols)], 'transpose', [(name, 'm')]))
    square = ['mat2', 'mat3', 'mat4']
    f += generic('determinant', [square], [('T', 'm')], float_result)
    f += generic('inverse', [square], [('T', 'm')])

    for name in ['lessThan', 'lessThanEqual', 'greaterThan', 'greaterThanEqual']:
        f += generic(name, [vectors(FLOATS), vectors(INTS), vectors(UINTS)], [('T', 'x'), ('T', 'y')], bool_vector)
    for name in ['equal', 'notEqual']:
        f += generic(name, [vectors(FLOATS), vectors(INTS), vectors(UINTS), vectors(BOOLS)],
                     [('T', 'x'), ('T', 'y')], bool_vector)
    f += generic('any', [vectors(BOOLS)], one, lambda t: 'bool')
    f += generic('all', [vectors(BOOLS)], one, lambda t: 'bool')
    f += generic('not', [vectors(BOOLS)], one)

    f += generic('bitfieldExtract', [INTS, UINTS], [('T', 'value'), ('int', 'offset'), ('int', 'bits')])
    f += generic('bitfieldInsert', [INTS, UINTS],
                 [('T', 'base'), ('T', 'insert'), ('int', 'offset'), ('int', 'bits')])
    f += generic('bitfieldReverse', [INTS, UINTS], [('T', 'value')])
    for name in ['bitCount', 'findLSB', 'findMSB']:
        f += generic(name, [INTS, UINTS], [('T', 'value')], signed)

    for s in SAMPLERS:
        params = [(s[0], 'sampler')] if s[4] else [(s[0], 'sampler'), ('int', 'lod')]
        f.append(Overload(s[6], 'textureSize', params))
    for s in SAMPLERS:
        if not s[4]:
            f.append(Overload('vec2', 'textureQueryLod', [(s[0], 'sampler'), (LOD_COORD[s[0]], 'P')]))
    for s in SAMPLERS:
        if not s[4]:
            f.append(Overload('int', 'textureQueryLevels', [(s[0], 'sampler')]))
    for s in SAMPLERS:
        if s[4]:
            f.append(Overload('int', 'textureSamples', [(s[0], 'sampler')]))
    for s in SAMPLERS:
        if s[4]:
            continue
        params = [(s[0], 'sampler'), (s[5], 'P')]
        if s[0] == 'samplerCubeArrayShadow':
            params.append(('float', 'compare'))
        f.append(Overload('float' if s[3] else 'vec4', 'texture', params))
    for s in SAMPLERS:
        if not s[3] and not s[4]:
            f.append(Overload('vec4', 'textureLod', [(s[0], 'sampler'), (s[5], 'P'), ('float', 'lod')]))
    for name, coord, last in TEXEL_FETCH:
        f.append(Overload('vec4', 'texelFetch', [(name, 'sampler'), (coord, 'P'), ('int', last)]))

    def image_params(img, extra):
        ps = [(img[0], 'img'), (img[4], 'P')]
        if img[3]:
            ps.append(('int', 'sample_index'))
        return ps + extra

    for img in IMAGES:
        f.append(Overload(IMAGE_SIZE.get(img[0], img[4]), 'imageSize', [(img[0], 'img')]))
    for img in IMAGES:
        f.append(Overload('vec4', 'imageLoad', image_params(img, [])))
    for img in IMAGES:
        f.append(Overload('void', 'imageStore', image_params(img, [('vec4', 'data')])))
    for img in IMAGES:
        if img[3]:
            f.append(Overload('int', 'imageSamples', [(img[0], 'img')]))
    return f


def fragment_functions():
    f = []
    for name in ['dFdx', 'dFdy', 'dFdxFine', 'dFdyFine', 'dFdxCoarse', 'dFdyCoarse',
                 'fwidth', 'fwidthFine', 'fwidthCoarse']:
        f += generic(name, [FLOATS], [('T', 'p')])
    f += generic('interpolateAtCentroid', [FLOATS], [('T', 'interpolant')])
    f += generic('interpolateAtSample', [FLOATS], [('T', 'interpolant'), ('int', 'sample_index')])
    f += generic('interpolateAtOffset', [FLOATS], [('T', 'interpolant'), ('vec2', 'offset')])
    return f


PER_VERTEX = ['{', '\tvec4 gl_Position;', '\tfloat gl_PointSize;', '\tfloat gl_ClipDistance[];']


def per_vertex(interface, instance):
    return ['%s gl_PerVertex' % interface] + PER_VERTEX + ['}%s;' % instance]


def stage_sections():
    return [
        ('vertex', ['in int gl_VertexID;', 'in int gl_InstanceID;'] + per_vertex('out', '')),
        ('tess_control', per_vertex('in', ' gl_in[]') + [
            'in int gl_PatchVerticesIn;', 'in int gl_PrimitiveID;', 'in int gl_InvocationID;']
            + per_vertex('out', ' gl_out[]') + [
            'patch out float gl_TessLevelOuter[4];', 'patch out float gl_TessLevelInner[2];']),
        ('tess_eval', per_vertex('in', ' gl_in[]') + [
            'in int gl_PatchVerticesIn;', 'in int gl_PrimitiveID;', 'in vec3 gl_TessCoord;',
            'patch in float gl_TessLevelOuter[4];', 'patch in float gl_TessLevelInner[2];']
            + per_vertex('out', '')),
        ('geometry', per_vertex('in', ' gl_in[]') + [
            'in int gl_PrimitiveIDIn;', 'in int gl_InvocationID;'] + per_vertex('out', '') + [
            'out int gl_PrimitiveID;', 'out int gl_Layer;',
            'void EmitVertex();', 'void EndPrimitive();']),
        ('fragment', ['// BEGIN BUILTIN FRAGMENT FUNCTIONS'] + [o.text() for o in fragment_functions()]
            + ['// END BUILTIN FRAGMENT FUNCTIONS',
               'in vec4 gl_FragCoord;', 'in bool gl_FrontFacing;', 'in float gl_ClipDistance[];',
               'in vec2 gl_PointCoord;', 'in int gl_PrimitiveID;', 'in int gl_SampleID;',
               'in vec2 gl_SamplePosition;', 'in int gl_Layer;', 'out float gl_FragDepth;']),
        ('compute', ['in uvec3 gl_NumWorkGroups;', 'in uvec3 gl_WorkGroupID;',
                     'in uvec3 gl_LocalInvocationID;', 'in uvec3 gl_GlobalInvocationID;',
                     'in uint gl_LocalInvocationIndex;']),
    ]


def image_attributes(dims, array, *flags):
    attrs = ['dimensions=%s%s' % (dims, '[]' if array else '')]
    return '(%s)' % ', '.join(attrs + [f for f in flags if f])


def builtin_text():
    lines = ['// Generated by scripts/gen-builtin-glsl.py; do not edit.',
             '// The built-in types, constant, functions and per-stage variables of the shading language.']
    for group in (FLOATS, INTS, UINTS, BOOLS):
        for n, t in enumerate(vectors(group), 2):
            lines.append('typedef vector(%d) %s %s;' % (n, group[0], t))
    for name, cols, col in MATRICES:
        lines.append('typedef vector(%d) %s %s;' % (cols, col, name))
    for alias, name in MATRIX_ALIASES:
        lines.append('typedef %s %s;' % (name, alias))
    for name, dims, array, shadow, ms, _, _ in SAMPLERS:
        attrs = image_attributes(dims, array, shadow and 'shadow', 'sampled', ms and 'multisample')
        lines.append('typedef image%s float %s;' % (attrs, name))
    for name, dims, array, ms, _ in IMAGES:
        lines.append('typedef image%s float %s;' % (image_attributes(dims, array, ms and 'multisample'), name))
    lines += ['', 'const float PI = 3.1415926535;', '', '// BEGIN BUILTIN FUNCTIONS']
    lines += [o.text() for o in shared_functions()]
    lines.append('// END BUILTIN FUNCTIONS')
    for stage, body in stage_sections():
        lines += ['', '#pragma QOR stage(%s)' % stage] + body
    return '\n'.join(lines) + '\n'


def argument(t, n):
    """A value of type t for the n-th sampler, image or input argument."""
    if t.startswith('sampler') or t.startswith('image'):
        return 'u_' + t
    if t in MATRIX_NAMES:
        return '%s(1.0)' % t
    scalar = SCALAR_OF[t]
    value = {'float': '1.0', 'int': '1', 'uint': '1u', 'bool': 'true'}[scalar]
    return value if t == scalar else '%s(%s)' % (t, value)


MATRIX_NAMES = [m[0] for m in MATRICES]


def call_lines(overloads, interpolants):
    lines = []
    for i, o in enumerate(overloads):
        args = []
        for k, (t, n) in enumerate(o.params):
            if k == 0 and o.name.startswith('interpolateAt'):
                args.append('i_' + t)
            else:
                args.append(argument(t, k))
        call = '%s(%s)' % (o.name, ', '.join(args))
        if o.ret == 'void':
            lines.append('\t%s;' % call)
        else:
            lines.append('\t%s r%d = %s;' % (o.ret, i, call))
    return lines


def uniforms(image_layout):
    lines = ['uniform %s u_%s;' % (s[0], s[0]) for s in SAMPLERS]
    lines += ['%suniform %s u_%s;' % (image_layout, img[0], img[0]) for img in IMAGES]
    lines += ['in %s i_%s;' % (t, t) for t in FLOATS]
    return lines


def calls_module():
    """Every shared overload called once from the shared section, the fragment functions from a
    fragment-stage main."""
    lines = ['// Generated by scripts/gen-builtin-glsl.py; do not edit.']
    lines += ['layout(rgba32f) ' + l if 'image' in l else l for l in uniforms('')[:len(SAMPLERS) + len(IMAGES)]]
    lines += ['void call_shared()', '{'] + call_lines(shared_functions(), False) + ['}']
    lines += ['#pragma QOR stage(fragment)']
    lines += ['in %s i_%s;' % (t, t) for t in FLOATS]
    lines += ['void main()', '{', '\tcall_shared();'] + call_lines(fragment_functions(), True) + ['}']
    return '\n'.join(lines) + '\n'


def glsl_check():
    lines = ['#version 460'] + uniforms('layout(rgba32f) ')
    lines += ['void main()', '{'] + call_lines(shared_functions() + fragment_functions(), True) + ['}']
    return '\n'.join(lines) + '\n'


def main(argv):
    if len(argv) == 2 and not argv[1].startswith('--'):
        with open(argv[1], 'w') as out:
            out.write(builtin_text())
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    mode, path = argv[1], argv[2]
    if mode == '--check':
        with open(path) as f:
            return 0 if f.read() == builtin_text() else 1
    text = {'--calls': calls_module, '--glsl': glsl_check}.get(mode)
    if text is None:
        sys.stderr.write(__doc__)
        return 2
    with open(path, 'w') as out:
        out.write(text())
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
