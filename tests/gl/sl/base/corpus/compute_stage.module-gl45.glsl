#pragma QOR source(1, "compute_stage.glsl")
#pragma QOR stage(compute)

#line 2 1
layout(local_size_x=8) in;

#line 3 1
layout(binding=0, std430) buffer Data
{
#line 3 1
  float values[];
};

void main()
{
  uint i = gl_GlobalInvocationID.x;
  float s = 0.0;
  for(int k = 0; k<4; ++k)
  {
#line 5 1
    float x = values[i]+float(k);
#line 11 1
    s += x*x;
  }
#line 12 1
  values[i] = s;
}
