#pragma QOR source(1, "spec_constants.glsl")
#pragma QOR stage(vertex)

#line 7 1
layout(location=0) in vec4 vertex;
layout(location=0) out vec2 uv;
#line 8 1
void main()
{
#line 8 1
  gl_Position = vertex;
#line 8 1
  uv = vertex.xy;
}
#pragma QOR stage(fragment)

#line 2 1
layout(constant_id=2059825808) const bool use_tint = false;
layout(constant_id=1951057667) const int taps = 3;
layout(location=0) uniform vec4 tint;
layout(binding=7) uniform sampler2D tex;
#line 10 1
layout(location=0) out vec4 frag_color;
vec4 tinted(vec4 c)
{
#line 11 1
  if(use_tint)
#line 11 1
    return c*tint;
  else
#line 11 1
    return c;
}
layout(location=0) in vec2 uv;
#line 12 1
vec4 sum()
{
#line 12 1
  vec4 s = vec4(0.0);
#line 12 1
  for(int i = 0; i<taps; ++i)
#line 12 1
    s += texture(tex, uv+vec2(float(i)*0.01));
#line 12 1
  return s/float(taps);
}
#line 13 1
void main()
{
#line 13 1
  frag_color = tinted(sum());
}
