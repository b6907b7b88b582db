import lighting;
#version 450
#pragma QOR source(2, "other.glsl")
layout(std140) uniform;
layout(constant_id = auto) const int count = 4;
uniform Lighting { vec4 color; layout(offset=16) float power[2]; } light[2];
buffer Data { float values[]; };
typedef vector(3) float v3;
typedef image(dimensions=cube[], shadow, sampled) float sc;
struct S { float a; int b[2]; };
virtual float shade(in vec3 n, out float k) override;
#pragma QOR stage(vertex)
layout(location = 0) in vec4 position;
out vec2 uv;
void main()
{
	for(int i = 0; i < count; ++i)
		uv += vec2(float(i) * 1.5e-3, 2u);
	if(position.x > 0.0 && !false) { gl_Position = position; } else gl_Position = -position.wzyx;
	while(true) break;
	uv = uv.x > 0.5 ? uv : vec2(a[i][j], b.c);
	return;
}
#pragma QOR stage(geometry)
void main() { passthrough[0]; EmitVertex(); }
#line 10 2
#pragma QOR stage(fragment)
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0) * PI; discard; }
