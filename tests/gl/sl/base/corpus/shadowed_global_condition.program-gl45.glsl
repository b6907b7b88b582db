#pragma QOR source(1, "shadowed_global_condition.glsl")
#pragma QOR stage(fragment)
#version 430

#line 1 1
layout(location=0) uniform float u;
layout(location=1) uniform int n;
#line 5 1
layout(location=0) out vec4 c;
void main()
{
#line 6 1
  float x_1 = u;
#line 6 1
  for(int i = 0; i<n; ++i)
#line 6 1
    x_1 *= u;
#line 6 1
  c = vec4(x_1);
}
