// Constant conditions inside a helper, folded and spliced.
const bool wide = true;
uniform vec4 c;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec4 pick(vec4 v) { if(wide) { vec4 r = v*2.0; return r; } else { return v; } }
vec4 never(vec4 v) { if(false) return vec4(0.0); return v+1.0; }
void main() { frag_color = pick(c)+never(c)+(1>0 ? c : -c); }
