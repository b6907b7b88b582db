#pragma QOR source(1, "ring_field.glsl")
#pragma QOR source(2, "flat_effect.glsl")
#pragma QOR stage(vertex)

#line 3 2
layout(location=0) in vec4 vertex;
#line 8 2
layout(location=0) out vec2 texcoord;
#line 5 2
void main()
{
  gl_Position = vertex;
  texcoord = vertex.xy*0.5+0.5;
}
#pragma QOR stage(fragment)

#line 3 1

#line 3 1
layout(std140, binding=63) uniform RingParams
{
#line 3 1
  float time;
#line 3 1
  int count;
};
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 texcoord;
#line 9 1
void main()
{
  float v = 0.0;
  for(int i = 1; i<count; ++i)
    v += smoothstep(0.02, 0.0, abs(length(texcoord-0.5)-0.05*float(i)-0.01*sin(time)));
  frag_color = vec4(v*(0.5+0.5*sin(atan(texcoord.y-0.5, texcoord.x-0.5)*3.0)), v, texcoord.x, 1.0);
}
