#pragma QOR source(1, "background_plasma.glsl")
#pragma QOR source(2, "_background.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 9 3

#line 9 3
layout(std140) uniform CameraTransform
{
#line 10 3
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 3
layout(location=0) in vec4 vertex;
#line 15 2
out vec2 pos;
#line 12 2
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*vertex);
  pos = vertex.xy;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision mediump float;
#line 7 2

#line 7 2
layout(std140) uniform BackgroundParams
{
#line 8 2
  float time;
};
#line 6 1
layout(location=0) out vec4 frag_color;

float waves(vec2 p, float t)
{
  return sin(p.x*5.0+t)+sin(p.y*4.0-t*1.3)+sin((p.x+p.y)*3.0+t*0.7);
}
in vec2 pos;
#line 13 1
void main()
{
  float t = time*0.392699;
#line 18 1
  frag_color = vec4((0.5+0.5*cos(vec3(0.0, 0.6, 1.2)+(0.5*(waves(pos, t)+waves(-pos, t))+sin(length(pos)*7.0-t*2.0))*1.1+t*0.5))*vec3(1.0, 0.7, 0.5), 1.0);
}
// uniform block binding BackgroundParams = 9
// uniform block binding CameraTransform = 21
