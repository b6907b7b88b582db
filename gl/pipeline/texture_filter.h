#ifndef QOR_GL_PIPELINE_TEXTURE_FILTER_H
#define QOR_GL_PIPELINE_TEXTURE_FILTER_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// Texture filter; values from NEAREST_MIPMAP_NEAREST on use mipmaps.
enum TextureFilter: std::uint32_t
{
	NEAREST,
	LINEAR,
	NEAREST_MIPMAP_NEAREST,
	NEAREST_MIPMAP_LINEAR,
	LINEAR_MIPMAP_NEAREST,
	LINEAR_MIPMAP_LINEAR
};

void operator>>(const ConversionBuffer& buf, TextureFilter& value);

/// True for the filters that read mipmap levels.
inline bool is_mipmapped(TextureFilter f) { return f>=NEAREST_MIPMAP_NEAREST && f<=LINEAR_MIPMAP_LINEAR; }

} // namespace GL
} // namespace Qor

#endif
