#pragma QOR source(1, "passthrough_color.glsl")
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
layout(std140, binding=33) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 18 2
layout(location=0) in vec4 vertex;
layout(location=1) in vec4 color;
#line 24 2
layout(location=6) in vec4 texcoord;
layout(location=0) out vec4 _vs_out_color;
layout(location=1) out vec4 _vs_out_texcoord;
#line 4 1
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
  _vs_out_color = color;
#line 7 1
  _vs_out_texcoord = texcoord;
}
#pragma QOR stage(fragment)

#line 10 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec4 _vs_out_color;
layout(location=1) in vec4 _vs_out_texcoord;
#line 12 1
void main()
{
#line 12 1
  frag_color = vec4(_vs_out_color.rgb*_vs_out_texcoord.x, _vs_out_color.a*_vs_out_texcoord.y);
}
