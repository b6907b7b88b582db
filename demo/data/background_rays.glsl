// Rays turning about the centre, pulsing on every beat.
import _background;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	float a = atan(pos.y, pos.x);
	float r = length(pos);
	float beat = fract(time);
	float rays = 0.5+0.5*sin(a*12.0+time*0.8-r*4.0);
	float pulse = exp(-beat*4.0);
	vec3 c = mix(vec3(0.05, 0.1, 0.3), vec3(0.3, 0.8, 1.0), rays)*(0.6+0.4*pulse);
	frag_color = vec4(c*(1.2-r*0.5), 1.0);
}
