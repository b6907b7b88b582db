#ifndef QOR_GL_PIPELINE_PREDICATE_H
#define QOR_GL_PIPELINE_PREDICATE_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/// Comparison of depth and stencil tests and of shadow samplers.
enum Predicate: std::uint8_t
{
	NEVER,
	ALWAYS,
	LESS,
	LEQUAL,
	EQUAL,
	GREATER,
	GEQUAL,
	NOTEQUAL
};

void operator>>(const ConversionBuffer& buf, Predicate& value);
void operator<<(ConversionBuffer& buf, Predicate value);

} // namespace GL
} // namespace Qor

#endif
