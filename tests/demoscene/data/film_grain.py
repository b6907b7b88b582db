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
        p = [[0]*n for _ in range(n)]
        for y in range(n):
            for x in range(n):
                s = s*48271 % 2147483647
                p[y][x] = s & 255
        dx = [[p[y][(x+1) % n] - p[y][x-1] for x in range(n)] for y in range(n)]
        dy = [[p[(y+1) % n][x] - p[y-1][x] for x in range(n)] for y in range(n)]
        dxy = [[dy[y][(x+1) % n] - dy[y][x-1] for x in range(n)] for y in range(n)]
        base = layer*size*size
        for y in range(n):
            y1 = (y+1) % n
            for x in range(n):
                x1 = (x+1) % n
                r0 = base + 2*y*size + 2*x
                r1 = r0 + size
                out[r0] = p[y][x]
                out[r0+1] = clamp(tdiv(dx[y][x] + 8*p[y][x] + 8*p[y][x1] - dx[y][x1], 16))
                out[r1] = clamp(tdiv(dy[y][x] + 8*p[y][x] + 8*p[y1][x] - dy[y1][x], 16))
                a = 8*(dy[y][x] + dy[y][x1]) + dxy[y][x] - dxy[y][x1]
                b = 8*(dy[y1][x] + dy[y1][x1]) + dxy[y1][x] - dxy[y1][x1]
                out[r1+1] = clamp(tdiv(64*(p[y][x] + p[y][x1] + p[y1][x] + p[y1][x1]) + a - b, 256))
    return out

sys.stdout.buffer.write(grain(int(sys.argv[1]), int(sys.argv[2])))
