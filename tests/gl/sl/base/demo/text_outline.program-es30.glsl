#pragma QOR source(1, "text_outline.glsl")
#pragma QOR source(2, "_text.glsl")
#pragma QOR source(3, "qor_interface.glsl")
#pragma QOR stage(vertex)
#version 300 es

precision highp float;
#line 4 3
uniform mat4 world_obj_matrix;
uniform mat3 world_obj_normal_matrix;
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
#line 24 3
layout(location=6) in vec4 texcoord;
out vec4 _vs_out_texcoord;
#line 8 2
void main()
{
  gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
  _vs_out_texcoord = texcoord;
  gl_Position.z = gl_Position.z*2.0-gl_Position.w;
}
#pragma QOR stage(fragment)
#version 300 es

precision lowp sampler2D;
#line 5 2
uniform sampler2D font_tex;
precision mediump float;
#line 15 2
layout(location=0) out vec4 frag_color;
in vec4 _vs_out_texcoord;
#line 23 2
float coverage(float field, float edge)
{
  float w = max(fwidth(field)*0.5, 0.001);
  return smoothstep(edge-w, edge+w, field);
}
#line 5 1
void main()
{
  float d = texture(font_tex, _vs_out_texcoord.xy).r;
#line 10 1
  frag_color = vec4(vec3(coverage(d, 0.5)), coverage(d, 0.32));
}
// texture binding font_tex = 5
// uniform block binding CameraTransform = 21
