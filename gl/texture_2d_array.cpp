/*
 * Replaces single layers of an array texture, from raw pixels or from an image. The image overload
 * compares the image with the texture, packs its rows and calls the raw overload, which hands
 * sub_image() a region one layer deep. The loader's external_image statement decodes an image from
 * the collection and takes the same path at level 0.
 */
#include "gl/texture_2d_array.h"
#include <stdexcept>
#include "gl/detail/collection_image.h"
#include "gl/detail/packed_rows.h"
#include "gl/error.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

void Texture2DArray::layer_image(unsigned level, unsigned layer, const void* data)
{
	if(level>=levels || layer>=depth)
		throw std::out_of_range("Texture2DArray::layer_image");
	const LevelSize ls = get_level_size(level);
	sub_image(level, 0, 0, layer, ls.width, ls.height, 1, data);
}

void Texture2DArray::layer_image(unsigned level, unsigned layer, const Graphics::Image& img)
{
	// Tested before the size, which would otherwise report a texture without storage as
	// incompatible data.
	if(!width)
		throw invalid_operation("Texture2DArray::layer_image");
	if(img.get_width()!=width || img.get_height()!=height)
		throw incompatible_data("Texture2DArray::layer_image");
	const PixelFormat fmt = pixelformat_from_image(img, false);
	// Compares with the format asked for, not the stored one: a BGR image matches a BGR texture,
	// although that is stored with a swizzle.
	if(get_components(fmt)!=get_components(format) || get_component_type(fmt)!=get_component_type(format))
		throw incompatible_data("Texture2DArray::layer_image");
	const std::size_t row_size = std::size_t(width)*get_pixel_size(storage_fmt);
	const std::vector<char> packed = Internal::pack_image_rows(img, row_size);
	layer_image(level, layer, Internal::image_rows(img, packed));
}


Texture2DArray::Loader::Loader(Texture2DArray& t):
	DerivedObjectLoader<Texture2DArray, Texture3D::Loader>(t)
{
	init_array_actions();
}

Texture2DArray::Loader::Loader(Texture2DArray& t, DataFile::Collection& c):
	DerivedObjectLoader<Texture2DArray, Texture3D::Loader>(t, c)
{
	init_array_actions();
}

void Texture2DArray::Loader::init_array_actions()
{
	add("external_image", &Loader::external_image);
}

void Texture2DArray::Loader::external_image(unsigned layer, const std::string& name)
{
	Graphics::Image img;
	Internal::load_collection_image(get_collection(), name, img);
	obj.layer_image(0, layer, img);
}

} // namespace GL
} // namespace Qor
