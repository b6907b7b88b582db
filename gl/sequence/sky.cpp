/*
 * Draws a planet's sky behind other content and tints the sun by the air its light crosses. Each
 * setup_frame works out the sun's transmittance on the CPU, hands it to the light, renders the
 * sky's radiance into the distant target and only then lets the content set up its frame. Later,
 * render draws the content first and the backdrop, sampled from that target, after it. The setters
 * store a value both in a field, for the CPU side, and in shdata, for the shaders. The sun is
 * borrowed and modified, so it must outlive the Sky.
 */
#include "gl/sequence/sky.h"
#include <cmath>
#include <cstdint>
#include "datafile/collection_item_type.h"
#include "gl/error.h"
#include "gl/geometry/hyper_sphere.h"
#include "gl/geometry/ray.h"
#include "gl/geometry/surface_point.h"
#include "gl/material/directional_light.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

constexpr unsigned transmittance_steps = 50;

// Alpha is dropped, so the uniform has three components.
void uniform_rgb(ProgramData& data, const char* name, const Color& c)
{
	data.uniform(Tag(name), c.r, c.g, c.b);
}

} // namespace

Sky::Atmosphere Sky::Atmosphere::earth()
{
	Atmosphere a;
	a.rayleigh_scatter = Color(5.802e-6f, 13.558e-6f, 33.1e-6f, 1.0f);
	a.mie_scatter = Color(3.996e-6f, 3.996e-6f, 3.996e-6f, 1.0f);
	a.mie_absorb = Color(4.4e-6f, 4.4e-6f, 4.4e-6f, 1.0f);
	a.ozone_absorb = Color(0.65e-6f, 1.881e-6f, 0.085e-6f, 1.0f);
	// The density factor is exp(height/decay), so a negative decay makes it fall with height: at
	// 8000 m the Rayleigh factor is exp(-1), about 0.37.
	a.rayleigh_density_decay = -8000.0f;
	a.mie_density_decay = -1200.0f;
	// The ozone factor is a tent: 1 at 25000 m, 0.5 at 32500 m, 0 at 10000 m and below or 40000 m
	// and above.
	a.ozone_band_center = 25000.0f;
	a.ozone_band_extent = 15000.0f;
	a.atmosphere_thickness = 100000.0f;
	a.planet_radius = 6360000.0f;
	a.ground_albedo = Color(0.2f, 0.2f, 0.2f, 1.0f);
	return a;
}


Sky::Sky(Renderable& content, DirectionalLight& s):
	Effect(content),
	sun(s)
{
	// Half-float channels hold values above 1, which a normalized format would clamp.
	const FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA16F);
	transmittance_lookup = make_unique<RenderTarget>(128, 64, format);
	distant = make_unique<RenderTarget>(256, 128, format);

	Resources& res = Resources::get_global();
	transmittance_shprog = &res.get<Program>("_sky_transmittance.glsl.shader");
	distant_shprog = &res.get<Program>("_sky_distant.glsl.shader");
	quad = &res.get<Mesh>("_fullscreen_quad.mesh");
	backdrop_shprog = &res.get<Program>("_sky_backdrop.glsl.shader");
	linear_sampler = &res.get<Sampler>("_linear_clamp.samp");
	wrap_sampler = &res.get<Sampler>("_linear_clamp_v.samp");
	dummy_texture = &res.get<Texture2D>("_placeholder.png");

	shdata.uniform(Tag("n_steps"), 50);
	// Going through the setters fills shdata too; the fields' defaults alone would leave the
	// uniforms unset.
	set_atmosphere(Atmosphere::earth());
	set_view_height(5.0f);
}

Sky::~Sky() = default;

void Sky::set_atmosphere(const Atmosphere& a)
{
	planet = a;
	uniform_rgb(shdata, "events.rayleigh_scatter", a.rayleigh_scatter);
	uniform_rgb(shdata, "events.mie_scatter", a.mie_scatter);
	uniform_rgb(shdata, "events.mie_absorb", a.mie_absorb);
	uniform_rgb(shdata, "events.ozone_absorb", a.ozone_absorb);
	shdata.uniform(Tag("rayleigh_density_decay"), a.rayleigh_density_decay);
	shdata.uniform(Tag("mie_density_decay"), a.mie_density_decay);
	shdata.uniform(Tag("ozone_band_center"), a.ozone_band_center);
	shdata.uniform(Tag("ozone_band_extent"), a.ozone_band_extent);
	shdata.uniform(Tag("atmosphere_thickness"), a.atmosphere_thickness);
	shdata.uniform(Tag("planet_radius"), a.planet_radius);
	uniform_rgb(shdata, "ground_albedo", a.ground_albedo);
}

void Sky::set_view_height(float h)
{
	view_height = h;
	shdata.uniform(Tag("view_height"), h);
}

// Marches from the viewer to the edge of the atmosphere, adds up the optical depth per channel and
// turns it into the fraction of light that survives.
Color Sky::get_transmittance(const LinAl::Vector3& to_sun) const
{
	using Sphere = Geometry::HyperSphere<float, 3>;
	const Sphere ground(planet.planet_radius);
	const Sphere outer(planet.planet_radius+planet.atmosphere_thickness);
	// The planet's centre is the origin and the viewer stands on the z axis, so z is up for to_sun
	// as well.
	const LinAl::Vector3 start(0.0f, 0.0f, planet.planet_radius+view_height);
	const Geometry::Ray<float, 3> ray(start, to_sun);

	// Only distances of 0 or more are reported, so any point means the ground is in the way.
	if(ground.get_intersections(ray, nullptr, 2))
		return Color(0.0f, 0.0f, 0.0f, 1.0f);

	Geometry::SurfacePoint<float, 3> points[2];
	// A viewer above the atmosphere whose ray misses it sees the sun undimmed.
	if(!outer.get_intersections(ray, points, 2))
		return Color(1.0f, 1.0f, 1.0f, 1.0f);

	// Straight up from 5 m with the earth values the way is 99995 m, so each step is about 2000 m.
	const float step = points[0].distance/transmittance_steps;
	const LinAl::Vector3 dir = ray.get_direction();
	LinAl::Vector3 pos = start;
	float depth[3] = { 0.0f, 0.0f, 0.0f };
	for(unsigned i=0; i<transmittance_steps; ++i)
	{
		const float height = length(pos)-planet.planet_radius;
		const float rayleigh = exp(height/planet.rayleigh_density_decay);
		const float mie = exp(height/planet.mie_density_decay);
		const float ozone = max(1.0f-abs(height-planet.ozone_band_center)/planet.ozone_band_extent, 0.0f);
		const Color& rs = planet.rayleigh_scatter;
		const Color& ms = planet.mie_scatter;
		const Color& ma = planet.mie_absorb;
		const Color& oa = planet.ozone_absorb;
		// Scattering and absorption both remove light from the ray, so their coefficients add up,
		// each weighted by its medium's density at this height.
		depth[0] += (rs.r*rayleigh+ms.r*mie+ma.r*mie+oa.r*ozone)*step;
		depth[1] += (rs.g*rayleigh+ms.g*mie+ma.g*mie+oa.g*ozone)*step;
		depth[2] += (rs.b*rayleigh+ms.b*mie+ma.b*mie+oa.b*ozone)*step;
		// Moving on after sampling puts the first sample at the viewer and the last one step short
		// of the edge.
		pos += dir*step;
	}
	// A depth of 0 lets all light through, a depth of 1 about 37 percent.
	return Color(exp(-depth[0]), exp(-depth[1]), exp(-depth[2]), 1.0f);
}

void Sky::setup_frame(Renderer& renderer)
{
	// Content reached more than once in a frame is set up once; finish_frame clears the flag.
	if(in_setup_frame)
		return;
	in_setup_frame = true;

	const Color& light = sun.get_color();
	// The light's direction points away from the sun, while the shaders and get_transmittance want
	// the way towards it.
	const LinAl::Vector3 to_sun = -sun.get_direction();
	shdata.uniform(Tag("light_color"), light.r, light.g, light.b, light.a);
	shdata.uniform(Tag("light_dir"), to_sun);
	// Must precede the content's setup_frame, so that whatever reads the sun there finds this
	// frame's transmittance.
	sun.set_transmittance(get_transmittance(to_sun));

	const uint64_t key = reinterpret_cast<uintptr_t>(this);
	{
		// The braces end this StatePush before the content is set up.
		Internal::StatePush push(renderer);
		renderer.add_shader_data(shdata);
		if(transmittance_dirty)
		{
			transmittance_dirty = false;
			renderer.set_object_key(key);
			renderer.set_framebuffer(&transmittance_lookup->get_framebuffer());
			renderer.set_shader_program(transmittance_shprog);
			// The table is the render target of this pass, and sampling a texture while rendering
			// to it is undefined, so a placeholder takes its name.
			renderer.set_texture("transmittance_lookup", dummy_texture, linear_sampler);
			quad->draw(renderer);
		}

		// Flipping a different bit for each pass gives the sky's draws distinct keys from one
		// address.
		renderer.set_object_key(key^(uint64_t(1)<<28));
		renderer.set_framebuffer(&distant->get_framebuffer());
		renderer.set_shader_program(distant_shprog);
		renderer.set_texture("transmittance_lookup", &transmittance_lookup->get_target_texture(COLOR_ATTACHMENT), linear_sampler);
		quad->draw(renderer);
	}

	renderable.setup_frame(renderer);
}

void Sky::finish_frame()
{
	if(!in_setup_frame)
		return;
	in_setup_frame = false;
	renderable.finish_frame();
}

void Sky::render(Renderer& renderer, Tag tag)
{
	// The content is drawn for every tag, even those the sky itself is not enabled for.
	renderable.render(renderer, tag);
	if(!is_enabled_for_method(tag))
		return;

	Internal::StatePush push(renderer);
	renderer.set_object_key(reinterpret_cast<uintptr_t>(this)^(uint64_t(1)<<29));
	renderer.set_shader_program(backdrop_shprog, &shdata);
	renderer.set_texture("distant", &distant->get_target_texture(COLOR_ATTACHMENT), wrap_sampler);
	quad->draw(renderer);
}


Sky::Template::Loader::Loader(Template& t, DataFile::Collection& c):
	DerivedObjectLoader<Template, Effect::Template::Loader>(t, c)
{
	add("sun", &Loader::sun);
}

void Sky::Template::Loader::sun(const string& name)
{
	obj.sun = &get_collection().get<DirectionalLight>(name);
}

unique_ptr<Effect> Sky::Template::create(const map<string, Renderable*>& slots) const
{
	Renderable& content = get_content(slots, "Sky::Template::create");
	// Checked here because Sky takes the sun by reference.
	if(!sun)
		throw invalid_operation("Sky::Template::create");
	auto sky = make_unique<Sky>(content, *sun);
	apply_enabled_methods(*sky);
	return sky;
}

} // namespace GL
} // namespace Qor
