// A checkerboard that turns and zooms with the bar (four beats).
import _background;

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	float angle = time*0.19635;
	mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
	float zoom = 3.0+sin(time*1.570796);
	// The centre lies in the middle of a square: an edge through it would lie along a mirror
	// of the fold whenever the board turns past one, a thin line across the whole picture.
	vec2 p = turn*pos*zoom+0.5;
	float check = mod(floor(p.x)+floor(p.y), 2.0);
	vec3 a = vec3(0.9, 0.2, 0.4);
	vec3 b = vec3(0.1, 0.05, 0.2);
	frag_color = vec4(mix(a, b, check), 1.0);
}
