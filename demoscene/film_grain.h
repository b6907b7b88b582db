#ifndef QOR_DEMOSCENE_FILM_GRAIN_H
#define QOR_DEMOSCENE_FILM_GRAIN_H

#include <memory>
#include "datafile/derived_object_loader.h"
#include "demoscene/detail/fullscreen_pass.h"
#include "gl/material/program_data.h"
#include "gl/sequence/postprocessor.h"
#include "gl/texture_2d_array.h"

namespace Qor {
namespace DemoScene {

/**
Darkens the image by a random amount per pixel.  A stack of noise images is made
once; every frame shows the next layer of it.
*/
class FilmGrain: public GL::PostProcessor
{
public:
	class Template: public GL::PostProcessor::Template
	{
	public:
		class Loader: public DataFile::DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>
		{
		public:
			explicit Loader(Template&);
		};

		unsigned size = 256;
		unsigned layers = 16;
		float coarseness = 2.0f;
		float strength = 0.1f;

		/// The size of the sequence does not matter to the grain.
		std::unique_ptr<GL::PostProcessor> create(unsigned width, unsigned height) const override;
	};

private:
	Internal::FullscreenPass pass;
	GL::ProgramData shdata;
	unsigned size;
	unsigned layers;
	GL::Texture2DArray noise;
	unsigned current_layer = 0;

public:
	/** Noise layers of size x size texels.  std::invalid_argument
	"FilmGrain::FilmGrain" for a size below 2 or beyond the device's texture
	size, or more layers than the device's arrays hold. */
	FilmGrain(unsigned size, unsigned layers);

	/// Screen pixels between two independent random values.
	void set_coarseness(float);
	/// 0 leaves the image alone, 1 lets the grain reach black.
	void set_strength(float);

	const GL::ProgramData& get_shader_data() const { return shdata; }
	const GL::Texture2DArray& get_noise() const { return noise; }
	unsigned get_current_layer() const { return current_layer; }

	void render(GL::Renderer&, const GL::Texture2D& color, const GL::Texture2D& depth) override;
	void set_debug_name(const std::string&) override { }
};

} // namespace DemoScene
} // namespace Qor

#endif
