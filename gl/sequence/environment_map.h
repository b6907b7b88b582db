#ifndef QOR_GL_SEQUENCE_ENVIRONMENT_MAP_H
#define QOR_GL_SEQUENCE_ENVIRONMENT_MAP_H

#include <memory>
#include <string>
#include <vector>
#include "datafile/derived_object_loader.h"
#include "gl/framebuffer.h"
#include "gl/linal/vector.h"
#include "gl/material/program_data.h"
#include "gl/pixel_format.h"
#include "gl/render/camera.h"
#include "gl/sequence/effect.h"
#include "gl/texture_cube.h"

namespace Qor {
namespace GL {

class Mesh;
class Program;
class Sampler;

/**
Image-based lighting for the content: from time to time the environment is
rendered into the six faces of a cube from one point, and from that capture a
diffuse irradiance cube and mipmap levels prefiltered for rising roughness are
computed.  The content, rendered with an enabled tag, receives the three cubes
and the capture's matrices.
*/
class EnvironmentMap: public Effect
{
public:
	class Template: public Effect::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, Effect::Template::Loader>
		{
		public:
			Loader(Template&, DataFile::Collection&);

		private:
			void depth_clip(float, float);
			void fixed_position(float, float, float);
		};

		unsigned size = 512;
		PixelFormat format = RGBA16F;
		/// The slot of the renderable that is captured.
		std::string environment;
		unsigned roughness_levels = 5;
		LinAl::Vector3 fixed_position;
		bool use_fixed_position = false;
		float depth_near = 0.1f;
		float depth_far = 100.0f;

		std::unique_ptr<Effect> create(const std::map<std::string, Renderable*>&) const override;
	};

private:
	struct Face
	{
		Framebuffer fbo;
		Camera camera;
	};

	unsigned size;
	Renderable& environment;
	TextureCube env_map;
	TextureCube depth_map;
	Face faces[6];
	LinAl::Vector3 fixed_position;
	bool use_fixed_position = false;
	TextureCube irradiance_map;
	const Program* irradiance_shprog;
	Framebuffer irradiance_fbo;
	const Program* specular_shprog;
	std::vector<Framebuffer> specular_fbos;
	ProgramData prefilter_shdata;
	Mesh* quad;
	const Sampler* linear_sampler;
	const Sampler* mip_sampler;
	ProgramData shdata;
	bool in_setup_frame = false;
	bool capturing = false;
	unsigned update_interval = 1;
	unsigned update_delay = 0;

public:
	/** std::invalid_argument "EnvironmentMap::EnvironmentMap" for no levels, a
	size not above 2^(levels-1), or a size beyond the device's cube limit. */
	EnvironmentMap(unsigned size, PixelFormat, unsigned roughness_levels, Renderable& content, Renderable& environment);
	/// Without specular levels.
	EnvironmentMap(unsigned size, PixelFormat, Renderable& content, Renderable& environment);
	~EnvironmentMap() override;

	void set_fixed_position(const LinAl::Vector3&);
	/** The depth range of the six face cameras; LinAl::not_invertible when their
	projection has no inverse, which then keeps its last one. */
	void set_depth_clip(float near, float far);
	/// Captures on one frame in n; 0 stops capturing until queue_update.
	void set_update_interval(unsigned n);
	/// Captures at the next frame.
	void queue_update() { update_delay = 0; }

	const TextureCube& get_environment_texture() const { return env_map; }
	const TextureCube& get_depth_texture() const { return depth_map; }
	const TextureCube& get_irradiance_texture() const { return irradiance_map; }
	const ProgramData& get_shader_data() const { return shdata; }
	const ProgramData& get_prefilter_data() const { return prefilter_shdata; }
	unsigned get_n_specular_levels() const { return specular_fbos.size(); }

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;
	void set_debug_name(const std::string&) override { }

private:
	void capture(Renderer&, const LinAl::Vector3&);
};

} // namespace GL
} // namespace Qor

#endif
