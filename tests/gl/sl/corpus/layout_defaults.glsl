// Uniforms and outputs without layouts, given them by default.
uniform sampler2D first;
uniform sampler2D second;
uniform Colors { vec4 a; vec4 b; };
#pragma QOR stage(vertex)
in vec4 position;
in vec2 coord;
void main() { gl_Position = position; out vec2 uv = coord; }
#pragma QOR stage(fragment)
out vec4 result;
void main() { result = texture(first, uv)*a+texture(second, uv)*b; }
