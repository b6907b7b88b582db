#pragma QOR source(1, "overloads.glsl")
#pragma QOR stage(fragment)
#version 330

#line 2 1
uniform int i;
uniform float f;

layout(location=0) out vec4 frag_color;
float g(float x)
{
#line 6 1
  return x*2.0;
}

void main()
{
#line 7 1
  vec2 x = vec2(f, 1.0);

  frag_color = vec4(g(f), x.x+x.y, float(i+1), g(float(i)));
}
