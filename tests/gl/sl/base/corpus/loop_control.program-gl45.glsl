#pragma QOR source(1, "loop_control.glsl")
#pragma QOR stage(fragment)
#version 430

#line 3 1
layout(location=0) uniform int limit;
layout(location=1) uniform vec4 c;

layout(location=0) out vec4 frag_color;
int first_over(float threshold)
{
  int i = 0;
  while(i<limit)
  {
    if(c[i%4]>threshold)
      break;
    i++;
  }
  return i;
}
float odd_sum()
{
  float s = 0.0;
  for(int i = limit; i>0; --i)
  {
    if(i%2==0||s>8.0)
      continue;
    s += float(i);
  }
  return s;
}
void main()
{
  bvec4 high = greaterThan(c, vec4(0.5));

  int n = first_over(0.5);
  float _eval = float(n);
#line 34 1
  int _eval_1 = ++n;
#line 34 1
  frag_color = vec4(_eval, odd_sum(), float(!(any(high)^^all(high))), float(_eval_1));
}
