#ifndef QOR_GL_SEQUENCE_SKY_H
#define QOR_GL_SEQUENCE_SKY_H

#include <memory>
#include "gl/color.h"
#include "datafile/derived_object_loader.h"
#include "gl/linal/vector.h"
#include "gl/material/program_data.h"
#include "gl/sequence/effect.h"

namespace Qor {
namespace GL {

class DirectionalLight;
class Mesh;
class Program;
class RenderTarget;
class Sampler;
class Texture2D;

/**
A sky over a planet with a scattering atmosphere, lit by one directional light,
the sun.  Each frame the sun's light is dimmed and reddened by the air between
the viewer and the sun, and the sky's radiance by direction is rendered into a
small texture that is drawn behind the content at the far plane.
*/
class Sky: public Effect
{
public:
	/// Lengths in metres, coefficients per metre; a negative decay thins the medium upwards.
	struct Atmosphere
	{
		Color rayleigh_scatter = Color(0.0f, 0.0f, 0.0f, 1.0f);
		Color mie_scatter = Color(0.0f, 0.0f, 0.0f, 1.0f);
		Color mie_absorb = Color(0.0f, 0.0f, 0.0f, 1.0f);
		Color ozone_absorb = Color(0.0f, 0.0f, 0.0f, 1.0f);
		float rayleigh_density_decay = 1000.0f;
		float mie_density_decay = 1000.0f;
		float ozone_band_center = 10000.0f;
		float ozone_band_extent = 100.0f;
		float atmosphere_thickness = 20000.0f;
		float planet_radius = 1000000.0f;
		Color ground_albedo = Color(0.2f, 0.2f, 0.2f, 1.0f);

		static Atmosphere earth();
	};

	class Template: public Effect::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, Effect::Template::Loader>
		{
		public:
			Loader(Template&, DataFile::Collection&);

		private:
			void sun(const std::string&);
		};

		DirectionalLight* sun = nullptr;

		std::unique_ptr<Effect> create(const std::map<std::string, Renderable*>&) const override;
	};

private:
	Atmosphere planet;
	DirectionalLight& sun;
	std::unique_ptr<RenderTarget> transmittance_lookup;
	const Program* transmittance_shprog;
	bool transmittance_dirty = true;
	std::unique_ptr<RenderTarget> distant;
	const Program* distant_shprog;
	Mesh* quad;
	const Program* backdrop_shprog;
	const Sampler* linear_sampler;
	const Sampler* wrap_sampler;
	const Texture2D* dummy_texture;
	ProgramData shdata;
	float view_height = 5.0f;
	bool in_setup_frame = false;

public:
	Sky(Renderable& content, DirectionalLight& sun);
	~Sky() override;

	void set_atmosphere(const Atmosphere&);
	const Atmosphere& get_atmosphere() const { return planet; }
	void set_view_height(float metres);

	/// The transmittance table (height by sun cosine) and the sky radiance by direction.
	const RenderTarget& get_transmittance_lookup() const { return *transmittance_lookup; }
	const RenderTarget& get_distant() const { return *distant; }

	/** How much of the sun's light reaches the viewer along a unit direction towards
	the sun: black below the horizon.  std::invalid_argument "HyperSphere::HyperShpere"
	for a planet or atmosphere without positive radius. */
	Color get_transmittance(const LinAl::Vector3& to_sun) const;

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;
	void set_debug_name(const std::string&) override { }
};

} // namespace GL
} // namespace Qor

#endif
