#ifndef QOR_GL_PIPELINE_BLEND_FACTOR_H
#define QOR_GL_PIPELINE_BLEND_FACTOR_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// Weight of a blend operand; destination colour comes before destination alpha.
enum BlendFactor: std::uint8_t
{
	ZERO,
	ONE,
	SRC_COLOR,
	ONE_MINUS_SRC_COLOR,
	SRC_ALPHA,
	ONE_MINUS_SRC_ALPHA,
	DST_COLOR,
	ONE_MINUS_DST_COLOR,
	DST_ALPHA,
	ONE_MINUS_DST_ALPHA,
	CONSTANT_COLOR,
	ONE_MINUS_CONSTANT_COLOR,
	CONSTANT_ALPHA,
	ONE_MINUS_CONSTANT_ALPHA
};

void operator>>(const ConversionBuffer& buf, BlendFactor& value);
void operator<<(ConversionBuffer& buf, BlendFactor value);

} // namespace GL
} // namespace Qor

#endif
