// main and a helper both read texcoord.
import flat_effect;
layout(set=2) uniform sampler2D source;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float vignette() { vec2 c = texcoord-0.5; return 1.0-dot(c, c)*1.5; }
void main() { frag_color = texture(source, texcoord)*vignette(); }
