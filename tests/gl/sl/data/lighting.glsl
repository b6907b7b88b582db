// Lighting shared by the sample modules.
uniform Lighting
{
	vec3 light_dir;
	vec4 light_color;
	float ambient;
};

struct Material
{
	vec4 color;
	float shininess;
};

float diffuse(vec3 normal)
{
	return max(dot(normal, -light_dir), 0.0)+ambient;
}

#pragma QOR stage(fragment)
vec4 shade(vec3 normal, Material mat)
{
	return mat.color*light_color*diffuse(normal);
}
