#pragma QOR source(1, "spec_constant_arithmetic.glsl")
#pragma QOR stage(fragment)

#line 2 1
layout(constant_id=967958004) const int count = 4;
layout(constant_id=43457649) const int scale = 2;
layout(location=0) uniform float values[8];

layout(location=0) out vec4 frag_color;
float total()
{
#line 7 1
  float t = 0.0;
#line 7 1
  for(int i = 0; i<count; ++i)
#line 7 1
    t += values[i];
#line 7 1
  return t*float(scale);
}
#line 8 1
void main()
{
#line 8 1
  frag_color = vec4(total());
}
