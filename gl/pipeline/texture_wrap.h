#ifndef QOR_GL_PIPELINE_TEXTURE_WRAP_H
#define QOR_GL_PIPELINE_TEXTURE_WRAP_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// What texture coordinates outside 0 to 1 sample.
enum TextureWrap: std::uint32_t
{
	REPEAT,
	CLAMP_TO_EDGE,
	CLAMP_TO_BORDER,
	MIRRORED_REPEAT
};

void operator>>(const ConversionBuffer& buf, TextureWrap& value);

} // namespace GL
} // namespace Qor

#endif
