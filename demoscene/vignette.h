#ifndef QOR_DEMOSCENE_VIGNETTE_H
#define QOR_DEMOSCENE_VIGNETTE_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "demoscene/detail/fullscreen_pass.h"
#include "gl/material/program_data.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {
namespace DemoScene {

/**
Darkens the image towards its edges as a lens does: the part of a circular
aperture cut off away from the axis (optical), times the fall-off of light with
the angle from the axis (natural).  Distances are in units of half the longer
side of the image, so the vignette is round whatever the aspect.
*/
class Vignette: public GL::PostProcessor
{
public:
	class Template: public GL::PostProcessor::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>
		{
		public:
			explicit Loader(Template&);

		private:
			void optical(float, float);
			void natural(float, float);
		};

		float optical[2] = { 1.0f, 0.5f };
		float natural[2] = { 1.0f, 1.0f };

		/// Bad optical or natural values are refused here, when the sequence is built.
		std::unique_ptr<GL::PostProcessor> create(unsigned width, unsigned height) const override;
	};

private:
	Internal::FullscreenPass pass;
	GL::ProgramData shdata;

public:
	/// For an image of aspect width / height.
	explicit Vignette(float aspect);

	/** Full light up to distance center - spread, none from center + spread.
	std::invalid_argument "Vignette::set_optical" unless 0 <= spread <= center. */
	void set_optical(float center, float spread);
	/** The light falls by the given photographic stops at the given distance.
	std::invalid_argument "Vignette::set_natural" unless distance > 0 and stops >= 0. */
	void set_natural(float distance, float stops);

	const GL::ProgramData& get_shader_data() const { return shdata; }

	void render(GL::Renderer&, const GL::Texture2D& color, const GL::Texture2D& depth) override;
	void set_debug_name(const std::string&) override { }
};

} // namespace DemoScene
} // namespace Qor

#endif
