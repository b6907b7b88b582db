// A sine warp: the offset and the sample both read the implicit texcoord.
import flat_effect;
layout(set=2) uniform sampler2D source;
layout(set=2) uniform WarpParams { float time; float amount; };
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec2 offset() { return vec2(sin(texcoord.y*20.0+time), cos(texcoord.x*20.0+time))*amount; }
vec4 warped() { return texture(source, texcoord+offset()); }
void main() { frag_color = warped(); }
