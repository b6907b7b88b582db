#pragma QOR source(1, "inline_chain.glsl")
#pragma QOR stage(fragment)

#line 2 1
layout(location=0) uniform vec4 c;

layout(location=0) out vec4 frag_color;
float a(float x)
{
#line 5 1
  return x+1.0;
}
#line 6 1
float b(float x)
{
#line 6 1
  return a(x)*a(x+1.0);
}
void main()
{
#line 7 1
  float x = c.x;
  frag_color = vec4(b(x)-a(x), b(c.y), a(c.z), 1.0);
}
