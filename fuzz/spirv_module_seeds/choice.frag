#version 450
layout(constant_id=0) const bool c = true;
layout(constant_id=1) const int n = 2;
layout(binding=0) uniform sampler2D tex;
layout(r32ui, binding=1) uniform uimage2D counter;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  bool r = c && uv.x>0.5;
  if(r)
  {
    color = texture(tex, uv)*float(n);
    imageAtomicAdd(counter, ivec2(0), 1u);
  }
  else
    color = vec4(interpolateAtCentroid(uv), 0.0, 1.0);
}
