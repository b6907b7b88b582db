#version 450
layout(constant_id=0) const bool twice = false;
layout(local_size_x=8, local_size_y=8, local_size_z=1) in;
layout(std430, binding=2) buffer Data { float values[]; } data;
void main()
{
  float v = data.values[gl_LocalInvocationIndex];
  data.values[gl_LocalInvocationIndex] = (twice ? v*2.0 : v);
}
