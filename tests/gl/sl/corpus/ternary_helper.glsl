// Ternaries and an if chain in a helper.
uniform int mode;
uniform vec4 c;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
vec4 select(int m)
{
	vec4 r;
	if(m==0)
		r = c;
	else if(m==1)
		r = c.bgra;
	else
		r = vec4(1.0);
	return (m>2 ? r*0.5 : (m<0 ? -r : r));
}
void main() { frag_color = select(mode); }
