#ifndef QOR_GL_SEQUENCE_AMBIENT_OCCLUSION_H
#define QOR_GL_SEQUENCE_AMBIENT_OCCLUSION_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "gl/material/program_data.h"
#include "gl/render/render_target.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {
namespace GL {

class Mesh;
class Program;
class Sampler;

/**
Screen-space ambient occlusion: a first pass estimates from the depth texture how
much of the hemisphere above each surface is open, into a one-channel target; a
second smooths that with a depth-aware 4x4 filter and darkens the colour with it.
*/
class AmbientOcclusion: public PostProcessor
{
public:
	class Template: public PostProcessor::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader>
		{
		public:
			explicit Loader(Template&);
		};

		unsigned n_samples = 16;
		/// In eye-space units.
		float occlusion_radius = 0.5f;
		float darkness = 1.0f;
		/// Relative to the radius.
		float edge_depth_threshold = 0.1f;

		std::unique_ptr<PostProcessor> create(unsigned width, unsigned height) const override;
	};

	/// The most sample points the shader holds.
	static constexpr unsigned max_samples = 128;

private:
	const Texture2D& rotate_lookup;
	RenderTarget occlude_target;
	const Program* occlude_shader;
	const Program* combine_shader;
	ProgramData shdata;
	Mesh& quad;
	const Sampler* linear_sampler;
	const Sampler* nearest_clamp_sampler;
	const Sampler* nearest_sampler;

public:
	AmbientOcclusion(unsigned width, unsigned height);

	/// std::out_of_range for 0 or more than max_samples.
	void set_n_samples(unsigned);
	void set_occlusion_radius(float);
	void set_darkness(float);
	void set_edge_depth_threshold(float);

	const ProgramData& get_shader_data() const { return shdata; }
	const Texture2D& get_rotation_texture() const { return rotate_lookup; }
	const RenderTarget& get_occlusion_target() const { return occlude_target; }

	void render(Renderer&, const Texture2D& color, const Texture2D& depth) override;
	void set_debug_name(const std::string&) override { }

private:
	/// The shared 4x4 pattern, made and added to the global resources by the first instance.
	static const Texture2D& get_or_create_rotate_lookup();
};

} // namespace GL
} // namespace Qor

#endif
