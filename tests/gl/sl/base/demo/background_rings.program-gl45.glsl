#pragma QOR source(1, "background_rings.glsl")
#pragma QOR source(2, "_background.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR stage(vertex)
#version 420

#line 9 3

#line 9 3
layout(std140, binding=81) uniform CameraTransform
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
layout(location=0) out vec2 pos;
#line 12 2
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*vertex);
  pos = vertex.xy;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 420

#line 7 2

#line 7 2
layout(std140, binding=57) uniform BackgroundParams
{
#line 8 2
  float time;
};
#line 5 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 pos;
#line 7 1
void main()
{

  float wave = fract(length(pos)*2.0-time);
#line 13 1
  frag_color = vec4(mix(vec3(0.02, 0.15, 0.1), vec3(0.4, 1.0, 0.6), vec3(smoothstep(0.0, 0.1, wave)*(1.0-smoothstep(0.3, 0.5, wave)))), 1.0);
}
