// A compute stage with helpers and a loop.
layout(local_size_x=8) in;
layout(binding=0) buffer Data { float values[]; };
#pragma QOR stage(compute)
float square(float x) { return x*x; }
void main()
{
	uint i = gl_GlobalInvocationID.x;
	float s = 0.0;
	for(int k=0; k<4; ++k)
		s += square(values[i]+float(k));
	values[i] = s;
}
