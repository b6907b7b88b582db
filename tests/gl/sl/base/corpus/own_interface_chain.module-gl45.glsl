#pragma QOR source(1, "own_interface_chain.glsl")
#pragma QOR source(2, "qor_interface.glsl")
#pragma QOR stage(vertex)

#line 3 2

#line 3 2
layout(push_constant, std140) uniform ObjectTransform
{
#line 4 2
  mat4 world_obj_matrix;
  mat3 world_obj_normal_matrix;
};
#line 9 2

#line 9 2
layout(std140, binding=81) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 2
layout(location=0) in vec4 vertex;
#line 24 2
layout(location=6) in vec4 texcoord;
#line 7 1
layout(location=0) out vec3 world_pos;
#line 13 1
layout(location=1) out vec2 uv;
#line 10 1
void main()
{
#line 6 1
  vec4 w = world_obj_matrix*vertex;
  world_pos = w.xyz;
  gl_Position = clip_eye_matrix*(eye_world_matrix*w);
#line 13 1
  uv = texcoord.xy;
}
#pragma QOR stage(fragment)

#line 16 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec3 world_pos;
layout(location=1) in vec2 uv;
#line 19 1
void main()
{
#line 19 1
  frag_color = vec4(vec3(step(0.5, fract(uv.x*8.0+world_pos.y*0.1))), fract(world_pos.x+uv.y));
}
