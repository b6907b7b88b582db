/*
 * Maps a primitive type to the OpenGL drawing mode through a switch without state.
 */
#include "gl/backends/opengl/primitive_type_backend.h"
#include <stdexcept>
#include "gl/backends/opengl/gl_api.h"

namespace Qor {
namespace GL {

unsigned get_gl_primitive_type(PrimitiveType type)
{
	switch(type)
	{
	case POINTS: return GL_POINTS;
	case LINES: return GL_LINES;
	case LINE_STRIP: return GL_LINE_STRIP;
	case TRIANGLES: return GL_TRIANGLES;
	case TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
	case TRIANGLE_FAN: return GL_TRIANGLE_FAN;
	case PATCHES: return GL_PATCHES;
	}
	// Reached only by values without a case, such as an integer cast to the enumeration.
	throw std::invalid_argument("get_gl_primitive_type");
}

} // namespace GL
} // namespace Qor
