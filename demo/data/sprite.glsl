// A textured quad whose shape follows the picture's aspect ("size").
import qor_interface;

layout(set=1) uniform sampler2D sprite;

layout(set=1) uniform SpriteParams
{
	vec2 size;
};

#pragma QOR stage(vertex)
void main()
{
	vec4 corner = vec4(vertex.xy*size, 0.0, 1.0);
	gl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*corner));
	out vec2 sprite_coord = vertex.xy+0.5;
}

#pragma QOR stage(fragment)
layout(location=0) out vec4 frag_color;

void main()
{
	frag_color = texture(sprite, sprite_coord);
}
