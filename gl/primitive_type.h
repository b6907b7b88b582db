#ifndef QOR_GL_PRIMITIVE_TYPE_H
#define QOR_GL_PRIMITIVE_TYPE_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// The kind of primitive a batch draws.
enum PrimitiveType: std::uint8_t
{
	POINTS,
	LINES,
	LINE_STRIP,
	TRIANGLES,
	TRIANGLE_STRIP,
	TRIANGLE_FAN,
	PATCHES
};

void operator>>(const ConversionBuffer& buf, PrimitiveType& type);
void operator<<(ConversionBuffer& buf, PrimitiveType type);

} // namespace GL
} // namespace Qor

#endif
