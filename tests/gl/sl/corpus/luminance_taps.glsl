import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float lum(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
vec3 tap(int i) { return texture(source, texcoord+vec2(float(i)*0.01, 0.0)).rgb; }
void main() { vec3 s = vec3(0.0); for(int i=0; i<4; ++i) s += tap(i); frag_color = vec4(s*0.25*lum(texture(source, texcoord).rgb), 1.0); }
