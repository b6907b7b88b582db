/*
 * Gives a one-row texture its storage once, then fills its levels from memory or from an image.
 * The uploads depend on storage(): while width is 0, sub_image() and the raw image() throw. The
 * image overload calls storage() itself, then sends level 0 through the raw image() to
 * sub_image(), which tests the range before the GL upload.
 */
#include "gl/texture_1d.h"
#include <algorithm>
#include <stdexcept>
#include "gl/error.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

Texture1D::~Texture1D()
{
	drop_manager();
}

void Texture1D::storage(PixelFormat fmt, unsigned w, unsigned n_levels)
{
	// A nonzero width marks the storage as defined. On a repeat, n_levels of 0 accepts whatever
	// level count is there.
	if(width)
	{
		if(fmt!=format || w!=width || (n_levels && n_levels!=levels))
			throw incompatible_data("Texture1D::storage");
		return;
	}
	if(!w)
		throw std::invalid_argument("Texture1D::storage");
	set_format(fmt);
	width = w;
	const unsigned full = count_levels(w);
	levels = (n_levels ? std::min(n_levels, full) : full);
	allocate();
}

void Texture1D::sub_image(unsigned level, unsigned x, unsigned w, const void* data)
{
	if(!width)
		throw invalid_operation("Texture1D::sub_image");
	// Subtracting avoids a sum that could wrap: with width 8 and x 6, w may be at most 2.
	if(level>=levels || x>width || w>width-x)
		throw std::out_of_range("Texture1D::sub_image");
	OpenGLTexture1D::sub_image(level, x, w, data);
}

void Texture1D::image(unsigned level, const void* data, std::size_t size)
{
	if(!width)
		throw invalid_operation("Texture1D::sub_image");
	if(level>=levels)
		throw std::out_of_range("Texture1D::sub_image");
	const unsigned w = get_level_size(level);
	if(size<std::uint64_t(w)*get_pixel_size(storage_fmt))
		throw incompatible_data("Texture1D::image");
	sub_image(level, 0, w, data);
}

void Texture1D::image(const Graphics::Image& img, unsigned n_levels)
{
	if(img.get_height()!=1)
		throw incompatible_data("Texture1D::image");
	storage(pixelformat_from_image(img, use_srgb_format), img.get_width(), n_levels);
	// With a single row there is no next row to find, so padding after it needs no packing.
	image(0, img.get_pixels(), std::size_t(img.get_width())*get_pixel_size(storage_fmt));
}

std::uint64_t Texture1D::get_data_size() const
{
	if(!id)
		return 0;
	std::uint64_t texels = 0;
	for(unsigned i=0; i<levels; ++i)
		texels += get_level_size(i);
	return texels*get_pixel_size(format);
}


Texture1D::Loader::Loader(Texture1D& t):
	DerivedObjectLoader<Texture1D, Texture::Loader>(t)
{
	init_1d_actions();
}

Texture1D::Loader::Loader(Texture1D& t, DataFile::Collection& c):
	DerivedObjectLoader<Texture1D, Texture::Loader>(t, c)
{
	init_1d_actions();
}

void Texture1D::Loader::init_1d_actions()
{
	add("storage", &Loader::storage);
	add("storage", &Loader::storage_levels);
}

void Texture1D::Loader::storage(PixelFormat fmt, unsigned w)
{
	obj.storage(fmt, w, 0);
}

void Texture1D::Loader::storage_levels(PixelFormat fmt, unsigned w, unsigned n_levels)
{
	obj.storage(fmt, w, n_levels);
}

} // namespace GL
} // namespace Qor
