#ifndef QOR_GL_PIPELINE_CLEAR_VALUE_H
#define QOR_GL_PIPELINE_CLEAR_VALUE_H

#include <cstdint>
#include "gl/color.h"

namespace Qor {
namespace GL {

/** The clear value of one framebuffer attachment: a colour, or a depth in the
first word and a stencil value in the second. */
union ClearValue
{
	Color color;
	struct
	{
		float depth;
		std::int32_t stencil;
	} depth_stencil;

	ClearValue(): color() { }
	ClearValue(const Color& c): color(c) { }
	ClearValue(float depth, std::int32_t stencil = 0): color() { depth_stencil.depth = depth; depth_stencil.stencil = stencil; }
};

static_assert(sizeof(ClearValue)==16, "one value per attachment is 16 bytes");

} // namespace GL
} // namespace Qor

#endif
