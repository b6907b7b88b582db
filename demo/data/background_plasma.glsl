// Slowly drifting plasma in warm colours; one full colour cycle every 16 beats.  Its waves run
// both ways at once, so that it is symmetric about the centre as the fold needs.
import _background;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

float waves(vec2 p, float t)
{
	return sin(p.x*5.0+t)+sin(p.y*4.0-t*1.3)+sin((p.x+p.y)*3.0+t*0.7);
}

void main()
{
	float t = time*0.392699;
	float v = 0.5*(waves(pos, t)+waves(-pos, t))+sin(length(pos)*7.0-t*2.0);
	vec3 c = 0.5+0.5*cos(vec3(0.0, 0.6, 1.2)+v*1.1+t*0.5);
	frag_color = vec4(c*vec3(1.0, 0.7, 0.5), 1.0);
}
