/*
 * Checks each request against the texture's dimensions and level count before handing it to the
 * OpenGL base class. Storage comes first: it fixes format, size and levels, and the raw uploads
 * throw until it has run. An image sets up the storage itself, has its rows packed and then
 * follows the raw-data path down to the box upload. The same code serves array textures, whose
 * depth is a layer count that stays the same from level to level.
 */
#include "gl/texture_3d.h"
#include <algorithm>
#include <stdexcept>
#include "gl/detail/packed_rows.h"
#include "gl/error.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

Texture3D::Texture3D(std::uint32_t t):
	OpenGLTexture3D(t)
{ }

Texture3D::~Texture3D()
{
	drop_manager();
}

void Texture3D::storage(PixelFormat fmt, unsigned w, unsigned h, unsigned d, unsigned n_levels)
{
	// A non-zero width marks the storage as fixed, because a zero dimension is refused below
	// before any field is assigned.
	if(width)
	{
		if(fmt!=format || w!=width || h!=height || d!=depth || (n_levels && n_levels!=levels))
			throw incompatible_data("Texture3D::storage");
		return;
	}
	if(!w || !h || !d)
		throw std::invalid_argument("Texture3D::storage");
	set_format(fmt);
	width = w;
	height = h;
	depth = d;
	// Layers do not halve, so an array's chain depends on width and height alone. For 8x4x32 a
	// volume counts levels from 32, an array from 8.
	const unsigned full = count_levels(is_array() ? std::max(w, h) : std::max({ w, h, d }));
	levels = (n_levels ? std::min(n_levels, full) : full);
	allocate();
}

// Each offset is tested before it is subtracted: with width 8, x 6 leaves room for 2 texels, so w
// 3 throws.
void Texture3D::sub_image(unsigned level, unsigned x, unsigned y, unsigned z, unsigned w, unsigned h, unsigned d, const void* data)
{
	if(!width || !height || !depth)
		throw invalid_operation("Texture3D::sub_image");
	// Written so that nothing wraps around in 32 bits.
	if(level>=levels || x>width || w>width-x || y>height || h>height-y || z>depth || d>depth-z)
		throw std::out_of_range("Texture3D::sub_image");
	OpenGLTexture3D::sub_image(level, x, y, z, w, h, d, data);
}

void Texture3D::image(unsigned level, const void* data, std::size_t size)
{
	if(!width)
		throw invalid_operation("Texture3D::sub_image");
	if(level>=levels)
		throw std::out_of_range("Texture3D::sub_image");
	const LevelSize ls = get_level_size(level);
	// The cast makes the whole product 64-bit. A 4x4x2 level with 4-byte pixels needs 128 bytes;
	// longer data is accepted.
	if(size<std::uint64_t(ls.width)*ls.height*ls.depth*get_pixel_size(storage_fmt))
		throw incompatible_data("Texture3D::image");
	sub_image(level, 0, 0, 0, ls.width, ls.height, ls.depth, data);
}

void Texture3D::image(const Graphics::Image& img, unsigned n_levels)
{
	const unsigned w = img.get_width();
	const unsigned h = img.get_height();
	// A width of 0 would divide by zero.
	if(!w || h%w)
		throw incompatible_data("Texture3D::load_image");
	// Height over width gives the slice count, so a 64x256 image becomes 4 slices of 64x64. A
	// height of 0 passes the remainder test but gives depth 0, which storage rejects.
	storage(pixelformat_from_image(img, use_srgb_format), w, w, h/w, n_levels);
	const std::size_t row_size = std::size_t(w)*get_pixel_size(storage_fmt);
	const std::vector<char> packed = Internal::pack_image_rows(img, row_size);
	image(0, Internal::image_rows(img, packed), row_size*h);
}

std::uint64_t Texture3D::get_data_size() const
{
	if(!id)
		return 0;
	std::uint64_t texels = 0;
	for(unsigned i=0; i<levels; ++i)
	{
		const LevelSize ls = get_level_size(i);
		texels += std::uint64_t(ls.width)*ls.height*ls.depth;
	}
	return texels*get_pixel_size(format);
}

Texture3D::LevelSize Texture3D::get_level_size(unsigned level) const
{
	// Shifts by 32 or more are undefined; the sizes have run out by then.
	const unsigned w = (level<32 ? width>>level : 0);
	const unsigned h = (level<32 ? height>>level : 0);
	const unsigned d = (is_array() ? depth : level<32 ? depth>>level : 0);
	// An 8x2x1 volume shifts to 2, 0, 0 at level 2 and is reported as 2x1x1; at level 4 all three
	// are 0. An array with layers never gets here, so callers must bound the level by the level
	// count.
	if(!w && !h && !d)
		return { 0, 0, 0 };
	return { std::max(w, 1U), std::max(h, 1U), std::max(d, 1U) };
}


Texture3D::Loader::Loader(Texture3D& t):
	DerivedObjectLoader<Texture3D, Texture::Loader>(t)
{
	init_3d_actions();
}

Texture3D::Loader::Loader(Texture3D& t, DataFile::Collection& c):
	DerivedObjectLoader<Texture3D, Texture::Loader>(t, c)
{
	init_3d_actions();
}

void Texture3D::Loader::init_3d_actions()
{
	// One keyword has two signatures, so a file may give or omit the level count; without it 0 is
	// passed, which asks for the full chain.
	add("storage", &Loader::storage);
	add("storage", &Loader::storage_levels);
}

void Texture3D::Loader::storage(PixelFormat fmt, unsigned w, unsigned h, unsigned d)
{
	obj.storage(fmt, w, h, d, 0);
}

void Texture3D::Loader::storage_levels(PixelFormat fmt, unsigned w, unsigned h, unsigned d, unsigned n_levels)
{
	obj.storage(fmt, w, h, d, n_levels);
}

} // namespace GL
} // namespace Qor
