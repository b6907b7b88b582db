// Rings moving outwards, one ring born on every beat.
import _background;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	float r = length(pos);
	float wave = fract(r*2.0-time);
	float ring = smoothstep(0.0, 0.1, wave)*(1.0-smoothstep(0.3, 0.5, wave));
	vec3 c = mix(vec3(0.02, 0.15, 0.1), vec3(0.4, 1.0, 0.6), ring);
	frag_color = vec4(c, 1.0);
}
