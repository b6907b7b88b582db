#pragma QOR source(1, "sprite.glsl")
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
layout(std140, binding=21) uniform CameraTransform
{
#line 10 2
  mat4 eye_world_matrix;
  mat4 world_eye_matrix;
  mat4 clip_eye_matrix;
  mat4 eye_clip_matrix;
};
#line 7 1

#line 7 1
layout(std140, binding=13) uniform SpriteParams
{
#line 8 1
  vec2 size;
};
#line 18 2
layout(location=0) in vec4 vertex;
#line 16 1
layout(location=0) out vec2 sprite_coord;
#line 12 1
void main()
{

  gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vec4(vertex.xy*size, 0.0, 1.0)));
  sprite_coord = vertex.xy+0.5;
}
#pragma QOR stage(fragment)

#line 4 1
layout(binding=12) uniform sampler2D sprite;
#line 20 1
layout(location=0) out vec4 frag_color;
layout(location=0) in vec2 sprite_coord;
#line 22 1
void main()
{
  frag_color = texture(sprite, sprite_coord);
}
