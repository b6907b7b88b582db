layout(constant_id=3) const bool use_fog = true;
layout(binding=0) uniform Common { mat4 mvp; vec4 tint; int count; } common;
layout(push_constant) uniform Push { vec4 offset; };
#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec2 uv;
void main()
{
  gl_Position = offset;
  uv = position.xy;
}
#pragma QOR stage(fragment)
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  color = common.tint;
  color.xy = uv;
}
