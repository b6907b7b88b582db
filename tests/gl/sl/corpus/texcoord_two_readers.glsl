import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec3 f(vec2 o) { return texture(source, texcoord+o).rgb; }
void main() { frag_color = vec4(f(vec2(0.1))+texture(source, texcoord).rgb, 1.0); }
