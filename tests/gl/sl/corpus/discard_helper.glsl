// A discard in a helper called from main.
import flat_effect;
layout(set=2) uniform sampler2D mask;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void clip() { if(texture(mask, texcoord).r<0.5) discard; }
void main() { clip(); frag_color = vec4(texcoord, 0.0, 1.0); }
