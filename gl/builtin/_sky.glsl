// The atmosphere model of the sky: scattering and absorption by air
// molecules (Rayleigh), aerosols (Mie) and the ozone layer.
struct AtmosphericEvents
{
	vec3 rayleigh_scatter;
	vec3 mie_scatter;
	vec3 mie_absorb;
	vec3 ozone_absorb;
};

layout(set=2) uniform Atmosphere
{
	AtmosphericEvents events;
	float rayleigh_density_decay;
	float mie_density_decay;
	float ozone_band_center;
	float ozone_band_extent;
	float planet_radius;
	float atmosphere_thickness;
	vec3 ground_albedo;
	int n_steps;
};

layout(set=2) uniform View
{
	float view_height;
	vec4 light_color;
	vec3 light_dir;
};

struct OpticalPathInfo
{
	vec3 optical_depth;
	vec3 luminance;
};

const float mie_asymmetry = 0.8;

layout(set=2) uniform sampler2D transmittance_lookup;

float rayleigh_density(float height)
{
	return exp(height/rayleigh_density_decay);
}

float mie_density(float height)
{
	return exp(height/mie_density_decay);
}

float ozone_density(float height)
{
	return max(1.0-abs(height-ozone_band_center)/ozone_band_extent, 0.0);
}

float rayleigh_phase(float cos_theta)
{
	return 3.0*(1.0+cos_theta*cos_theta)/(16.0*PI);
}

float mie_phase(float cos_theta)
{
	float g = mie_asymmetry;
	float g2 = g*g;
	float denom = (2.0+g2)*pow(1.0+g2-2.0*g*cos_theta, 1.5);
	return 3.0*(1.0-g2)*(1.0+cos_theta*cos_theta)/(8.0*PI*denom);
}

/* Distance along the ray to a sphere around the origin, negative when there
is none ahead; a negative radius gives the far intersection. */
float ray_sphere_intersect(vec3 start, vec3 dir, float radius)
{
	float b = dot(start, dir);
	float c = dot(start, start)-radius*radius;
	float disc = b*b-c;
	if(disc<0.0)
		return -1.0;
	float root = sqrt(disc);
	return (radius<0.0 ? -b+root : -b-root);
}

#pragma QOR stage(fragment)
OpticalPathInfo raymarch_path(float start_height, vec3 look_dir)
{
	// Positions relative to the planet's centre at (0, 0, -planet_radius).
	vec3 start = vec3(0.0, 0.0, start_height+planet_radius);
	float ground_dist = ray_sphere_intersect(start, look_dir, planet_radius);
	float top_dist = ray_sphere_intersect(start, look_dir, -(planet_radius+atmosphere_thickness));
	bool hits_ground = ground_dist>0.0;
	float path_length = (hits_ground ? ground_dist : max(top_dist, 0.0));
	float step_length = path_length/float(n_steps);

	float cos_view_light = dot(look_dir, light_dir);
	float r_phase = rayleigh_phase(cos_view_light);
	float m_phase = mie_phase(cos_view_light);

	OpticalPathInfo info = OpticalPathInfo(vec3(0.0), vec3(0.0));
	vec3 pos = start;
	for(int i=0; i<=n_steps; ++i)
	{
		float height = length(pos)-planet_radius;
		float light_z = dot(normalize(pos), light_dir);
		float m_density = mie_density(height);
		vec3 rayleigh = events.rayleigh_scatter*rayleigh_density(height);
		vec3 mie = events.mie_scatter*m_density;
		vec3 extinction = rayleigh+mie+events.mie_absorb*m_density+events.ozone_absorb*ozone_density(height);

		if(ray_sphere_intersect(pos, light_dir, planet_radius)<0.0)
		{
			vec3 scattered = (rayleigh*r_phase+mie*m_phase)*step_length;
			// A path that ends on the ground sees the lit ground there.
			if(i==n_steps && hits_ground && light_z>0.0)
				scattered += ground_albedo*light_z/PI;
			// Rounding can put the last sample a little below the ground.
			vec2 lookup = vec2(sqrt(max(height, 0.0)/atmosphere_thickness), light_z);
			info.luminance += scattered*exp(-info.optical_depth)*texture(transmittance_lookup, lookup).rgb;
		}
		// The light scattered at a sample is dimmed by the medium before it, not by its own.
		info.optical_depth += extinction*step_length;
		pos += look_dir*step_length;
	}

	return info;
}
