#ifndef QOR_GL_SEQUENCE_COLOR_CURVE_H
#define QOR_GL_SEQUENCE_COLOR_CURVE_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "gl/material/program_data.h"
#include "gl/sequence/postprocessor.h"
#include "gl/texture_1d.h"

namespace Qor {
namespace GL {

class Mesh;
class Program;
class Sampler;

/**
Turns HDR colour into displayable colour: an exposure, a hue-keeping brightness
response that blends over-bright colours towards white, then a 256-entry curve per
channel (a gamma curve, the sRGB encoding or the identity).
*/
class ColorCurve: public PostProcessor
{
public:
	class Template: public PostProcessor::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, PostProcessor::Template::Loader>
		{
		public:
			explicit Loader(Template&);

		private:
			void gamma(float);
			void srgb();
		};

		/// In stops.
		float exposure_adjust = 0.0f;
		float brightness_response = 0.4f;
		float gamma = 1.0f;
		bool srgb = false;

		std::unique_ptr<PostProcessor> create(unsigned width, unsigned height) const override;
	};

private:
	const Program* shprog;
	ProgramData shdata;
	Texture1D curve;
	Mesh* quad;
	const Sampler* linear_sampler;
	const Sampler* nearest_sampler;

public:
	ColorCurve();

	/// Multiplies the colour by 2 to the power ev.
	void set_exposure_adjust(float ev);
	/// std::invalid_argument unless 0 < b <= 1; 1 is linear.
	void set_brightness_response(float b);
	/// std::invalid_argument unless 0.1 <= g <= 10.
	void set_gamma(float g);
	void set_srgb();
	void set_linear();

	const ProgramData& get_shader_data() const { return shdata; }
	const Texture1D& get_curve() const { return curve; }

	void render(Renderer&, const Texture2D& color, const Texture2D& depth) override;
	void set_debug_name(const std::string&) override { }

private:
	void upload_curve(const std::uint8_t*);
};

} // namespace GL
} // namespace Qor

#endif
