#!/usr/bin/env python3
"""Writes random animation files and, beside each, samples of its placement
matrix and uniforms computed independently: the keyframe list is built by the
slope rules, each curve's Bezier points by the point rules, and the points are
evaluated by de Casteljau's construction in float64.

usage: curve_oracle.py OUTDIR SEED COUNT
Each case N gives N.anim and N.expect, whose lines are
  M <microseconds> <16 floats, column-major>
  U <uniform index> <microseconds> <size> <4 floats>
or, when some curve has three control points in one segment, the one line
  E too many control keyframes
"""

import math
import random
import struct
import sys


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def radians(deg):
    return f32(float(deg) / 57.29577951308232)


class TooManyControls(Exception):
    pass


MASK_BITS = {'position': 0, 'euler': 3, 'scale': 6}
DEFAULTS = {'position': 0.0, 'euler': 0.0, 'scale': 1.0}


class KeyFrame:
    def __init__(self):
        self.vec = {'position': [0.0] * 3, 'euler': [0.0] * 3, 'scale': [1.0] * 3}
        self.mask = 0
        self.uniforms = {}


def fmt(x):
    return repr(float(x))


class Generator:
    def __init__(self, rng):
        self.rng = rng
        n = rng.randint(0, 3)
        self.uniform_sizes = {'u%d' % i: rng.randint(1, 4) for i in range(n)}

    def value(self, lo=-4, hi=4):
        return self.rng.randint(lo * 8, hi * 8) / 8.0

    def keyframe(self):
        """Text of an inline keyframe block and the keyframe it makes."""
        rng = self.rng
        k = KeyFrame()
        stmts = []
        for name in ('position', 'euler', 'scale'):
            choice = rng.random()
            if choice < 0.3:
                continue
            if choice < 0.75:
                comps = [0, 1, 2]
            else:
                comps = sorted(rng.sample([0, 1, 2], rng.randint(1, 2)))
            for c in comps:
                if name == 'euler':
                    deg = rng.randint(-200, 200)
                    v = radians(deg)
                    text = deg
                elif name == 'scale':
                    v = text = self.value(1, 3) * rng.choice([1, 1, -1])
                else:
                    v = text = self.value()
                k.vec[name][c] = v
                k.mask |= 1 << (MASK_BITS[name] + c)
                stmts.append('%s_%s %s;' % (name, 'xyz'[c], fmt(text)))
        ustmts = []
        for name, size in self.uniform_sizes.items():
            if rng.random() < 0.6:
                vals = [self.value() for _ in range(size)]
                k.uniforms[name] = vals + [0.0] * (4 - size)
                ustmts.append('uniform "%s" %s;' % (name, ' '.join(fmt(v) for v in vals)))
        text = '{ transform { %s }; uniforms { %s }; }' % (' '.join(stmts), ' '.join(ustmts))
        return text, k


def control_keyframe(a, b, f):
    c = KeyFrame()
    one_minus = f32(1.0 - f)
    for name in ('position', 'euler', 'scale'):
        c.vec[name] = [f32(f32(x * one_minus) + f32(y * f)) for x, y in zip(a.vec[name], b.vec[name])]
    c.mask = 0x1FF
    for name, vals in b.uniforms.items():
        if name in a.uniforms:
            c.uniforms[name] = [f32(f32(x * one_minus) + f32(y * f)) for x, y in zip(a.uniforms[name], vals)]
    return c


def build(rng):
    """Statements of a random animation and its keyframe list [(usec, keyframe, control)]."""
    gen = Generator(rng)
    lines = []
    keys = []
    time = 0
    start_slope, end_slope, state = 1.0, 1.0, 0
    n_regular = rng.randint(1, 7)
    regular = 0

    def place(k, control):
        nonlocal start_slope, end_slope, state
        if state == 0 or control or not keys:
            keys.append((time, k, control))
        else:
            if keys[-1][2]:
                raise AssertionError('sloped add after a control keyframe')
            a = keys[-1][1]
            for f in (f32(f32(start_slope) / 3), f32(1.0 - f32(f32(end_slope) / 3))):
                keys.append((time, control_keyframe(a, k, f), True))
            keys.append((time, k, False))
        start_slope, end_slope = end_slope, 1.0
        state = (state * 2) & 3

    text, k = gen.keyframe()
    lines.append('keyframe ' + text + ';')
    place(k, False)
    regular += 1
    while regular < n_regular or rng.random() < 0.2:
        step = rng.choice([0, 0.125, 0.25, 0.5, 1.0, 1.0])
        lines.append('interval %s;' % fmt(step))
        time += int(step * 1000000)
        kind = rng.random()
        if kind < 0.25 and not keys[-1][2]:
            s, e = gen.value(-2, 2), gen.value(-2, 2)
            lines.append('slopes %s %s;' % (fmt(s), fmt(e)))
            start_slope, end_slope, state = s, e, 1
        elif kind < 0.5 and not (state & 1):
            for _ in range(rng.randint(1, 2)):
                text, c = gen.keyframe()
                lines.append('control_keyframe ' + text + ';')
                state &= 1
                place(c, True)
            if rng.random() < 0.3:
                lines.append('interval %s;' % fmt(0.5))
                time += 500000
        if regular >= n_regular:
            break
        text, k = gen.keyframe()
        lines.append('keyframe ' + text + ';')
        place(k, False)
        regular += 1
    uniforms = []
    for _, k, _ in keys:
        for name in sorted(k.uniforms):
            if name not in uniforms:
                uniforms.append(name)
    return lines, keys, uniforms, gen.uniform_sizes


def curve_points(keys, source):
    """Bezier points [(time, [values])] of one curve; source gives a keyframe's values or None."""
    points = []
    pending = 0
    for usec, k, control in keys:
        if control and not points:
            continue
        v = source(k)
        if v is None:
            continue
        t = f32(usec / 1000000.0)
        if control:
            pending += 1
            if pending > 2:
                raise TooManyControls()
            points.append((t, list(v)))
            continue
        if not points:
            points.append((t, list(v)))
        elif pending == 0:
            ta, a = points[-1]
            points.append((ta, [(2 * x + y) / 3 for x, y in zip(a, v)]))
            points.append((t, [(x + 2 * y) / 3 for x, y in zip(a, v)]))
            points.append((t, list(v)))
        elif pending == 1:
            tc, c = points[-1]
            _, a = points[-2]
            points[-1] = (tc, [(x + 2 * y) / 3 for x, y in zip(a, c)])
            points.append((t, [(2 * x + y) / 3 for x, y in zip(c, v)]))
            points.append((t, list(v)))
        else:
            points.append((t, list(v)))
        pending = 0
    if pending:
        points = points[:-pending]
    if len(points) == 1:
        t, v = points[0]
        points = [(t, v), (t, v), (t + 1, v), (t + 1, v)]
    return points


def evaluate(points, t):
    """de Casteljau on the segment that the spline picks (the first whose end is not before t, or the
    last), each value narrowed to float as the curves give it."""
    n = len(points[0][1])
    if not points:
        return [0.0] * n
    segs = (len(points) - 1) // 3
    i = 0
    while i < segs - 1 and t > points[3 * i + 3][0]:
        i += 1
    p = points[3 * i:3 * i + 4]
    t0, t3 = p[0][0], p[3][0]
    if t3 - t0 <= 0:
        return [f32(v) for v in p[3][1]]
    s = (t - t0) / (t3 - t0)
    out = []
    for c in range(n):
        ys = [q[1][c] for q in p]
        while len(ys) > 1:
            ys = [(1 - s) * ys[j] + s * ys[j + 1] for j in range(len(ys) - 1)]
        # The curves hand out floats.
        out.append(f32(ys[0]))
    return out


def vector_values(keys, name, t):
    """The vector's value at t and whether any curve drives it."""
    g = 7 << MASK_BITS[name]
    any_mask, all_mask = 0, g
    for _, k, _ in keys:
        any_mask |= k.mask
        all_mask &= k.mask
    if all_mask == g:
        return evaluate(curve_points(keys, lambda k: k.vec[name]), t)
    v = [DEFAULTS[name]] * 3
    for c in range(3):
        bit = 1 << (MASK_BITS[name] + c)
        if any_mask & bit:
            pts = curve_points(keys, lambda k, c=c, bit=bit: [k.vec[name][c]] if k.mask & bit else None)
            if pts:
                v[c] = evaluate(pts, t)[0]
    return v


def matmul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def rotation(angle, axis):
    c, s = math.cos(angle), math.sin(angle)
    m = [[1.0 if r == col else 0.0 for col in range(4)] for r in range(4)]
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m[i][i], m[i][j], m[j][i], m[j][j] = c, -s, s, c
    return m


def placement(keys, t):
    p = vector_values(keys, 'position', t)
    e = vector_values(keys, 'euler', t)
    s = vector_values(keys, 'scale', t)
    m = [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]
    for r in range(3):
        m[r][3] = p[r]
    for axis in (2, 1, 0):
        m = matmul(m, rotation(e[axis], axis))
    for r in range(4):
        for c in range(3):
            m[r][c] *= s[c]
    return [m[r][c] for c in range(4) for r in range(4)]


def uniform_value(keys, name, size, t):
    pts = curve_points(keys, lambda k: k.uniforms[name][:size] if name in k.uniforms else None)
    vals = evaluate(pts, t) if pts else [0.0] * size
    return vals + [0.0] * (4 - size)


def main():
    outdir, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    for case in range(count):
        lines, keys, uniforms, sizes = build(rng)
        duration = keys[-1][0]
        samples = [-rng.randint(1, 200000), 0, duration, duration + rng.randint(1, 200000)]
        samples += [rng.randint(0, duration) for _ in range(6)]
        samples += sorted(set(u for u, _, _ in keys))
        with open('%s/%d.anim' % (outdir, case), 'w') as f:
            f.write('\n'.join(lines) + '\n')
        with open('%s/%d.expect' % (outdir, case), 'w') as f:
            try:
                placement(keys, 0.0)
                for name in uniforms:
                    uniform_value(keys, name, sizes[name], 0.0)
            except TooManyControls:
                f.write('E too many control keyframes\n')
                continue
            for us in samples:
                t = f32(us / 1000000.0)
                f.write('M %d %s\n' % (us, ' '.join(repr(x) for x in placement(keys, t))))
                for i, name in enumerate(uniforms):
                    vals = uniform_value(keys, name, sizes[name], t)
                    f.write('U %d %d %d %s\n' % (i, us, sizes[name], ' '.join(repr(x) for x in vals)))


if __name__ == '__main__':
    main()
