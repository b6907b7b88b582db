// Folds the content picture into the wedge between edge1 and edge2, mirrored at
// both edges.  Only wedges of 180/n degrees tile the circle without a jump where
// the mirrors meet, so any other opening is drawn as a blend of the two tiling
// wedges around it: the picture stays continuous while the wedge moves.
//
// Beyond the content disc the radius is mirrored in its logarithm between 1/2 and 1: a fold
// that keeps shapes and never reaches what lies within r = 1/2, such as a sprite at the centre.
// It magnifies what it repeats, so it takes the picture from the opposite side of the centre,
// which holds the same background (every background is symmetric about the centre) but not the
// words shown in the wedge: no text comes back larger than itself.
import qor_interface;

layout(set=1) uniform sampler2D content;

layout(set=1) uniform KaleidoscopeParams
{
	// The demo sets a seam width; a fold of tiling wedges has no seam to draw.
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

// The content at angle theta from the centre line, folded into a wedge of pi/n, at radius rr
// (negative for the opposite side).
vec4 folded(float n, float theta, float centre, float rr)
{
	float w = pi/n;
	// Mirror repetition with period 2w, which divides 2pi, keeps the fold continuous all round.
	float u = mod(theta+0.5*w, 2.0*w);
	if(u>w)
		u = 2.0*w-u;
	float a = centre-0.5*w+u;
	return texture(content, rr*vec2(cos(a), sin(a))*0.5+0.5);
}

void main()
{
	float n = pi/wedge_opening();
	float n0 = max(floor(n), 1.0);
	float t = clamp(n-n0, 0.0, 1.0);
	float centre = atan(inside.y, inside.x);
	vec2 dir = inside/max(length(inside), 1e-6);
	float theta = atan(dir.x*plane_pos.y-dir.y*plane_pos.x, dot(dir, plane_pos));
	float r = length(plane_pos);
	float rr = r;
	if(r>1.0)
		rr = -exp2(-abs(mod(log2(r)+1.0, 2.0)-1.0));
	vec4 c = folded(n0, theta, centre, rr);
	if(t>0.0)
		c = mix(c, folded(n0+1.0, theta, centre, rr), t);
	frag_color = vec4(c.rgb, 1.0);
}
