import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float lum(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 saturate_color(vec3 c, float s) { return mix(vec3(lum(c)), c, s); }
void main() { frag_color = vec4(saturate_color(texture(source, texcoord).rgb, 1.4), 1.0); }
