#ifndef QOR_GL_PIPELINE_STENCIL_OP_H
#define QOR_GL_PIPELINE_STENCIL_OP_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// What a stencil test does to the stencil buffer.
enum StencilOp: std::uint8_t
{
	KEEP,
	SET_ZERO,
	REPLACE,
	INCR_CLAMP,
	DECR_CLAMP,
	INVERT,
	INCR_WRAP,
	DECR_WRAP
};

void operator>>(const ConversionBuffer& buf, StencilOp& value);
void operator<<(ConversionBuffer& buf, StencilOp value);

} // namespace GL
} // namespace Qor

#endif
