// A sample module: imports, interface blocks, redeclared built-in
// members and an override of a built-in function.
import lighting;

uniform Transform
{
	mat4 model;
	mat4 view_projection;
} transform;

buffer Instances
{
	vec4 offsets[];
};

uniform sampler2D albedo;
layout(rgba8) uniform image2D scratch;

vec2 min(vec2 x, float y)
{
	return vec2(min(x.x, y), min(x.y, y));
}

#pragma QOR stage(vertex)
out gl_PerVertex
{
	vec4 gl_Position;
	float gl_ClipDistance[1];
};

in vec3 position;
in vec3 normal;
in vec2 texcoord;
out vec3 v_normal;
out vec2 v_texcoord;

void main()
{
	mat3 normal_matrix = mat3(transform.model);
	vec4 world = transform.model*vec4(position, 1)+offsets[gl_InstanceID];
	v_normal = normal_matrix*normal;
	v_texcoord = min(texcoord, 1.0);
	gl_Position = transform.view_projection*world;
	gl_ClipDistance[0] = world.y;
}

#pragma QOR stage(fragment)
in vec3 v_normal;
in vec2 v_texcoord;
out vec4 frag_color;

void main()
{
	Material mat = Material(texture(albedo, v_texcoord), 2.0);
	vec4 color = shade(normalize(v_normal), mat);
	for(int i=0; i<4 && color.a>0.5; ++i)
		color.rgb *= 0.5;
	ivec2 size = imageSize(scratch);
	frag_color = color.bgra*(size.x>0 ? 1.0 : 0.5);
}
