// Locals that shadow globals of the same name.
uniform float a;
const float b = 2.0;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float f(float a) { float b = a*3.0; return b; }
void main()
{
	float r = f(a)+b;
	for(int k=0; k<1; ++k) { float b = r; r += b; }
	if(true) { float a = r; r = a*a; }
	frag_color = vec4(r);
}
