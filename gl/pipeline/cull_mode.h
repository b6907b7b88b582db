#ifndef QOR_GL_PIPELINE_CULL_MODE_H
#define QOR_GL_PIPELINE_CULL_MODE_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// Which faces are culled.
enum CullMode: std::uint32_t
{
	NO_CULL,
	CULL_FRONT,
	CULL_BACK
};

void operator>>(const ConversionBuffer& buf, CullMode& value);

} // namespace GL
} // namespace Qor

#endif
