// An effect reading texcoord only in main.
import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main() { frag_color = texture(source, texcoord).bgra; }
