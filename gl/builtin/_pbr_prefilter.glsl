// Importance sampling for the precalculated tables of image-based lighting.
layout(push_constant) uniform PrecalcParams
{
	int n_samples;
	float roughness;
};

layout(set=0) uniform samplerCube environment_map;

// The second coordinate is the radical inverse of i in base 2.
vec2 hammersley(int i, int count)
{
	return vec2(float(i)/float(count), float(bitfieldReverse(uint(i)))*2.3283064e-10);
}

vec3 uv_to_hemisphere(float u, float v)
{
	float azimuth = u*2.0*PI;
	float r = sqrt(1.0-v*v);
	return vec3(cos(azimuth)*r, sin(azimuth)*r, v);
}

// A half vector distributed like the GGX normal distribution, around +z.
vec3 ndist_ggxtr_importance_sample(vec2 uv, float roughness)
{
	float alpha2 = roughness*roughness*roughness*roughness;
	float z = sqrt((1.0-uv.y)/(1.0+(alpha2-1.0)*uv.y));
	return uv_to_hemisphere(uv.x, z);
}
