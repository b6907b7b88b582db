#ifndef QOR_GL_DETAIL_PACKED_ROWS_H
#define QOR_GL_DETAIL_PACKED_ROWS_H

#include <cstring>
#include <vector>
#include "graphics/image.h"

namespace Qor {
namespace GL {
namespace Internal {

/// The image's pixels without row padding; empty when the rows have none.
inline std::vector<char> pack_image_rows(const Graphics::Image& img, std::size_t row_size)
{
	std::vector<char> packed;
	if(img.get_stride()==row_size)
		return packed;
	packed.resize(row_size*img.get_height());
	for(unsigned i=0; i<img.get_height(); ++i)
		std::memcpy(packed.data()+i*row_size, img.get_pixels()+std::size_t(i)*img.get_stride(), row_size);
	return packed;
}

/// Tightly packed pixels of the image: its own buffer, or the packed copy.
inline const char* image_rows(const Graphics::Image& img, const std::vector<char>& packed)
{
	return packed.empty() ? img.get_pixels() : packed.data();
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
