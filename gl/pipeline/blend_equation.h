#ifndef QOR_GL_PIPELINE_BLEND_EQUATION_H
#define QOR_GL_PIPELINE_BLEND_EQUATION_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// How a blended source colour is combined with the destination.
enum BlendEquation: std::uint8_t
{
	ADD,
	SUBTRACT,
	REVERSE_SUBTRACT,
	MIN,
	MAX
};

void operator>>(const ConversionBuffer& buf, BlendEquation& value);
void operator<<(ConversionBuffer& buf, BlendEquation value);

} // namespace GL
} // namespace Qor

#endif
