#version 450
layout(push_constant) uniform Push { vec4 tint; } push;
layout(set=1, binding=3) uniform sampler2D tex;
layout(constant_id=7) const int count = 3;
layout(location=0) out vec4 color;
void main()
{
  color = texture(tex, vec2(0.5))*push.tint*float(count);
}
