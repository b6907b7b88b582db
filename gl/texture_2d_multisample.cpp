/*
 * Sets up a multisample texture once, in storage(), and answers both kinds of image upload with an
 * exception; the size it reports is computed from the fields storage() fixed.
 */
#include "gl/texture_2d_multisample.h"
#include <stdexcept>
#include "gl/device.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

Texture2DMultisample::~Texture2DMultisample()
{
	drop_manager();
}

void Texture2DMultisample::storage(PixelFormat fmt, unsigned w, unsigned h, unsigned n_samples)
{
	if(width)
	{
		if(fmt!=format || w!=width || h!=height || n_samples!=samples)
			throw incompatible_data("Texture2DMultisample::storage");
		return;
	}
	if(!w || !h)
		throw std::invalid_argument("Texture2DMultisample::storage");
	// The limit belongs to the current device and is read only on the first definition, as a
	// repeat has returned by now.
	if(!n_samples || n_samples>Device::get_current().get_info().limits.max_samples)
		throw std::invalid_argument("Texture2DMultisample::storage");
	set_format(fmt);
	width = w;
	height = h;
	samples = n_samples;
	// Multisample textures have no mipmaps, so the level count is fixed.
	levels = 1;
	allocate();
}

void Texture2DMultisample::image(unsigned, const void*, std::size_t)
{
	throw invalid_operation("Texture2DMultisample::image");
}

void Texture2DMultisample::image(const Graphics::Image&, unsigned)
{
	throw invalid_operation("Texture2DMultisample::image");
}

std::uint64_t Texture2DMultisample::get_data_size() const
{
	if(!width)
		return 0;
	return std::uint64_t(width)*height*samples*get_pixel_size(format);
}

} // namespace GL
} // namespace Qor
