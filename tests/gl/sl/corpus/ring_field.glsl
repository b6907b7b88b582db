// Rings around the centre of the screen, from texcoord read in three places.
import flat_effect;
layout(set=2) uniform RingParams { float time; int count; };
#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;
float radius() { return length(texcoord-0.5); }
float angle() { return atan(texcoord.y-0.5, texcoord.x-0.5); }
float ring(int i) { return smoothstep(0.02, 0.0, abs(radius()-0.05*float(i)-0.01*sin(time))); }
void main()
{
	float v = 0.0;
	for(int i=1; i<count; ++i)
		v += ring(i);
	frag_color = vec4(v*(0.5+0.5*sin(angle()*3.0)), v, texcoord.x, 1.0);
}
