# Writes the film grain noise stack for SIZE and LAYERS to stdout as raw bytes,
# transcribed independently from the generator and upsampling rules.
import sys

def tdiv(a, b):
    q = abs(a)//b
    return q if a >= 0 else -q

def clamp(v):
    return min(max(v, 0), 255)

def grain(size, layers):
    s = 1
    out = bytearray(size*size*layers)
    n = size//2
    for layer in range(layers):
        grid = []
        for i in range(n*n):
            s = s*48271 % 2147483647
            grid.append(s & 255)
        p = lambda x, y: grid[(y % n)*n + (x % n)]
        dx = lambda x, y: p(x+1, y) - p(x-1, y)
        dy = lambda x, y: p(x, y+1) - p(x, y-1)
        dxy = lambda x, y: dy(x+1, y) - dy(x-1, y)
        base = layer*size*size
        for y in range(n):
            for x in range(n):
                def put(c, r, v):
                    out[base + r*size + c] = clamp(v)
                put(2*x, 2*y, p(x, y))
                put(2*x+1, 2*y, tdiv(dx(x, y) + 8*p(x, y) + 8*p(x+1, y) - dx(x+1, y), 16))
                put(2*x, 2*y+1, tdiv(dy(x, y) + 8*p(x, y) + 8*p(x, y+1) - dy(x, y+1), 16))
                a = 8*(dy(x, y) + dy(x+1, y)) + dxy(x, y) - dxy(x+1, y)
                b = 8*(dy(x, y+1) + dy(x+1, y+1)) + dxy(x, y+1) - dxy(x+1, y+1)
                put(2*x+1, 2*y+1, tdiv(64*(p(x, y) + p(x+1, y) + p(x, y+1) + p(x+1, y+1)) + a - b, 256))
    return out

sys.stdout.buffer.write(grain(int(sys.argv[1]), int(sys.argv[2])))
