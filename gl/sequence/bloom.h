#ifndef QOR_GL_SEQUENCE_BLOOM_H
#define QOR_GL_SEQUENCE_BLOOM_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "gl/material/program_data.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {
namespace GL {

class Mesh;
class Program;
class RenderTarget;
class Sampler;

/**
Lets bright areas bleed into their surroundings: a separable Gaussian blur in two
passes through targets of its own, then the blurred colour mixed into the source
with the weight strength.  There is no threshold; half-float targets carry values
above 1 through the blur.
*/
class Bloom: public PostProcessor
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

		/// Standard deviation in pixels of the bloom's targets.
		float radius = 2.0f;
		float strength = 0.2f;

		std::unique_ptr<PostProcessor> create(unsigned width, unsigned height) const override;
	};

private:
	std::unique_ptr<RenderTarget> target[2];
	ProgramData common_shdata;
	const Program* blur_shader;
	ProgramData blur_shdata[2];
	const Program* combine_shader;
	Mesh* quad;
	const Sampler* nearest_sampler;
	const Sampler* linear_sampler;

public:
	/// Targets of the size given; the programs and the quad come from the global resources.
	Bloom(unsigned width, unsigned height);
	~Bloom() override;

	/// std::invalid_argument unless the radius is finite and positive.
	void set_radius(float);
	/// std::invalid_argument unless the strength is within [0, 1].
	void set_strength(float);

	const ProgramData& get_shader_data() const { return common_shdata; }
	const RenderTarget& get_target(unsigned i) const { return *target[i]; }

	void render(Renderer&, const Texture2D& color, const Texture2D& depth) override;
	void set_debug_name(const std::string&) override { }
};

} // namespace GL
} // namespace Qor

#endif
