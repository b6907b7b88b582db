/*
 * Guards the cube's OpenGL uploads and feeds them from raw bytes, images and data files. One edge
 * length and one level count describe all six faces, and they must be set by storage before raw
 * pixels can go in; the overloads that take an image see to that themselves. A whole-cube upload
 * is cut into six face uploads, each ending in the base class's rectangle upload. The loader's
 * statements call these same methods and so meet the same checks.
 */
#include "gl/texture_cube.h"
#include <algorithm>
#include <stdexcept>
#include "core/io/memory.h"
#include "gl/detail/collection_image.h"
#include "gl/detail/packed_rows.h"
#include "gl/error.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

TextureCube::~TextureCube()
{
	drop_manager();
}

void TextureCube::storage(PixelFormat fmt, unsigned s, unsigned n_levels)
{
	// A non-zero size means the storage exists. A level count of 0 then accepts whatever chain was
	// allocated.
	if(size)
	{
		if(fmt!=format || s!=size || (n_levels && n_levels!=levels))
			throw incompatible_data("TextureCube::storage");
		return;
	}
	if(!s)
		throw std::invalid_argument("TextureCube::storage");
	set_format(fmt);
	size = s;
	const unsigned full = count_levels(s);
	levels = (n_levels ? std::min(n_levels, full) : full);
	allocate();
}

void TextureCube::sub_image(TextureCubeFace face, unsigned level, unsigned x, unsigned y, unsigned w, unsigned h, const void* data)
{
	if(!size)
		throw invalid_operation("TextureCube::sub_image");
	// The subtractions run only once x and y are known to be within size, so they cannot wrap. In
	// a face of 16, x 12 allows w up to 4.
	if(level>=levels || x>size || w>size-x || y>size || h>size-y)
		throw std::out_of_range("TextureCube::sub_image");
	OpenGLTextureCube::sub_image(face, level, x, y, w, h, data);
}

std::size_t TextureCube::get_face_bytes(unsigned level) const
{
	// Held as size_t so the product is computed in that type. Level 2 of a 16-texel cube has s 4,
	// which at 4 bytes a pixel makes 64 bytes.
	const std::size_t s = get_level_size(level);
	return s*s*get_pixel_size(storage_fmt);
}

void TextureCube::image(TextureCubeFace face, unsigned level, const void* data, std::size_t data_size)
{
	if(!size)
		throw invalid_operation("TextureCube::sub_image");
	if(level>=levels)
		throw std::out_of_range("TextureCube::sub_image");
	if(data_size<get_face_bytes(level))
		throw incompatible_data("TextureCube::image");
	const unsigned s = get_level_size(level);
	sub_image(face, level, 0, 0, s, s, data);
}

void TextureCube::image(TextureCubeFace face, const Graphics::Image& img)
{
	const unsigned w = img.get_width();
	// An empty 0x0 image passes this test and is refused by storage instead.
	if(img.get_height()!=w)
		throw incompatible_data("TextureCube::image");
	// Faces can be loaded one after another: the first allocates the storage, and the rest must
	// match its format and size. The count of 0 keeps an existing shorter chain acceptable.
	storage(pixelformat_from_image(img, use_srgb_format), w, 0);
	const std::size_t row_size = std::size_t(w)*get_pixel_size(storage_fmt);
	const std::vector<char> packed = Internal::pack_image_rows(img, row_size);
	image(face, 0, Internal::image_rows(img, packed), row_size*w);
}

void TextureCube::image(unsigned level, const void* data, std::size_t data_size)
{
	if(!size)
		throw invalid_operation("TextureCube::sub_image");
	if(level>=levels)
		throw std::out_of_range("TextureCube::sub_image");
	const std::size_t face_bytes = get_face_bytes(level);
	// Tested for all six faces before the loop, so short data uploads nothing instead of the first
	// few faces.
	if(data_size<6*face_bytes)
		throw incompatible_data("TextureCube::image");
	const char* bytes = static_cast<const char*>(data);
	// Faces lie in enum order. With 64-byte faces, POSITIVE_Y (2) starts at byte 128.
	for(unsigned i=0; i<6; ++i)
		image(static_cast<TextureCubeFace>(i), level, bytes+i*face_bytes, face_bytes);
}

void TextureCube::image(const Graphics::Image& img, unsigned n_levels)
{
	const unsigned w = img.get_width();
	// A width of 0 needs its own test because a height of 0 equals six times it. A valid strip is,
	// for example, 64x384.
	if(img.get_height()!=6*w || !w)
		throw incompatible_data("TextureCube::image");
	const PixelFormat fmt = pixelformat_from_image(img, use_srgb_format);
	// The level count matters only when this call allocates; with existing storage it is not
	// compared.
	if(!size)
		storage(fmt, w, n_levels);
	// The pixels are read in the cube's own format.
	else if(w!=size || get_components(fmt)!=get_components(format) || get_component_type(fmt)!=get_component_type(format))
		throw incompatible_data("TextureCube::image");
	const std::size_t row_size = std::size_t(w)*get_pixel_size(storage_fmt);
	const std::vector<char> packed = Internal::pack_image_rows(img, row_size);
	image(0, Internal::image_rows(img, packed), row_size*img.get_height());
}

std::uint64_t TextureCube::get_data_size() const
{
	if(!id)
		return 0;
	std::uint64_t texels = 0;
	for(unsigned i=0; i<levels; ++i)
	{
		// 64-bit so that 6*s*s is computed without 32-bit overflow. A level of edge 16 adds 1536
		// texels.
		const std::uint64_t s = get_level_size(i);
		texels += 6*s*s;
	}
	return texels*get_pixel_size(format);
}

LinAl::Vector3 TextureCube::get_texel_direction(TextureCubeFace face, unsigned u, unsigned v) const
{
	// The half moves from the texel's corner to its centre, and the rest maps the face to -1..1:
	// with size 4, u 0 gives -0.75 and u 3 gives 0.75. Storage must exist, since size is the
	// divisor.
	const float s = (u+0.5f)*2.0f/size-1.0f;
	const float t = (v+0.5f)*2.0f/size-1.0f;
	// For POSITIVE_X with s and t both -0.75, the axes -Z and -Y give (1, 0.75, 0.75).
	return get_face_direction(face)+get_s_direction(face)*s+get_t_direction(face)*t;
}


TextureCube::Loader::Loader(TextureCube& t):
	DerivedObjectLoader<TextureCube, Texture::Loader>(t)
{
	init_cube_actions();
}

TextureCube::Loader::Loader(TextureCube& t, DataFile::Collection& c):
	DerivedObjectLoader<TextureCube, Texture::Loader>(t, c)
{
	init_cube_actions();
}

void TextureCube::Loader::init_cube_actions()
{
	// Texture::Loader registers the first three keywords with a string alone; these forms take a
	// face before it.
	add("external_image", &Loader::external_image);
	add("image_data", &Loader::image_data);
	add("raw_data", &Loader::raw_data);
	add("storage", &Loader::storage);
	add("storage", &Loader::storage_levels);
}

void TextureCube::Loader::external_image(TextureCubeFace face, const std::string& name)
{
	Graphics::Image img;
	Internal::load_collection_image(get_collection(), name, img);
	obj.image(face, img);
}

void TextureCube::Loader::image_data(TextureCubeFace face, const std::string& data)
{
	IO::Memory stream(data.data(), data.size());
	Graphics::Image img;
	img.load_io(stream);
	obj.image(face, img);
}

void TextureCube::Loader::raw_data(TextureCubeFace face, const std::string& data)
{
	// Raw bytes carry no format or size, so a storage statement must come earlier or image throws
	// invalid_operation. Only level 0 is filled.
	obj.image(face, 0, data.data(), data.size());
}

void TextureCube::Loader::storage(PixelFormat fmt, unsigned s)
{
	obj.storage(fmt, s, 0);
}

void TextureCube::Loader::storage_levels(PixelFormat fmt, unsigned s, unsigned n_levels)
{
	obj.storage(fmt, s, n_levels);
}

} // namespace GL
} // namespace Qor
