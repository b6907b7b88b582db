// Text from a signed distance field: the glyph edge is where the field is 0.5,
// and one unit of the field spans the atlas's spread in pixels.
import qor_interface;

layout(set=1) uniform sampler2D font_tex;

#pragma QOR stage(vertex)
void main()
{
	gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vertex));
	passthrough;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

float distance_field()
{
	return texture(font_tex, texcoord.xy).r;
}

// Coverage of the shape whose edge lies at the given field value, smoothed over one pixel.
float coverage(float field, float edge)
{
	float w = max(fwidth(field)*0.5, 0.001);
	return smoothstep(edge-w, edge+w, field);
}
