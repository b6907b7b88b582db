// A loop whose condition folds to false, and one that folds to a splice.
uniform vec4 c;
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
void main()
{
	vec4 r = c;
	for(int i=0; 0>1; ++i)
		r += c;
	while(false)
		r *= 2.0;
	if(2>1) { vec4 t = r*0.5; frag_color = t; }
}
