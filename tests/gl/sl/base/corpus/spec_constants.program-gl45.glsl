#pragma QOR source(1, "spec_constants.glsl")
#pragma QOR stage(vertex)
#version 410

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
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 420

#line 5 1
layout(binding=71) uniform sampler2D tex;
#line 10 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 uv;
#line 12 1
vec4 sum()
{
#line 12 1
  vec4 s = vec4(0.0);
#line 12 1
  for(int i = 0; i<3; ++i)
#line 12 1
    s += texture(tex, uv+vec2(float(i)*0.01));
#line 12 1
  return s/3.0;
}
#line 13 1
void main()
{
#line 13 1
  frag_color = sum();
}
