// Folds the content picture into the wedge between edge1 and edge2, mirrored
// at both edges, and draws a thin seam where the mirrors meet.
import qor_interface;

layout(set=1) uniform sampler2D content;

layout(set=1) uniform KaleidoscopeParams
{
	float edge_width;
	vec2 edge1;
	vec2 edge2;
	vec2 inside;
};

#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*vertex);
	out vec2 plane_pos = vertex.xy;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

const float pi = 3.14159265;

// The opening from edge2 counterclockwise to edge1, in (0, 2pi].
float wedge_opening()
{
	float w = atan(edge2.x*edge1.y-edge2.y*edge1.x, dot(edge1, edge2));
	if(w<=0.0)
		w += 2.0*pi;
	return w;
}

void main()
{
	float w = wedge_opening();
	float centre = atan(inside.y, inside.x);
	float r = length(plane_pos);
	// The angle from edge2 counterclockwise, in [0, 2pi): where it wraps lies on a mirror line.
	float a = atan(edge2.x*plane_pos.y-edge2.y*plane_pos.x, dot(edge2, plane_pos));
	if(a<0.0)
		a += 2.0*pi;
	// Mirror repetition with period 2w keeps the fold continuous across both edges.  Unless 2pi
	// is a multiple of 2w, the picture jumps where the angle wraps, along edge2.
	float u = mod(a, 2.0*w);
	if(u>w)
		u = 2.0*w-u;
	float folded = centre-0.5*w+u;
	// Beyond the content square the radius is mirrored back into it.
	float rr = 1.0-abs(mod(r, 2.0)-1.0);
	vec2 q = rr*vec2(cos(folded), sin(folded));
	vec4 c = texture(content, q*0.5+0.5);

	// Seams at every mirror line, and one on both sides of edge2 to cover the jump there.
	float seam = min(min(u, w-u), min(a, 2.0*pi-a))*r;
	float line = 1.0-smoothstep(edge_width, 2.0*edge_width, seam);
	frag_color = vec4(mix(c.rgb, vec3(1.0, 0.95, 0.85), line*0.6), 1.0);
}
