/*
 * Computes a cube face's texture target by offset, as OpenGL numbers the six consecutively: face 3
 * gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
 */
#include "gl/backends/opengl/texture_cube_face_backend.h"
#include <stdexcept>
#include "gl/backends/opengl/gl_api.h"

namespace Qor {
namespace GL {

unsigned get_gl_cube_face(TextureCubeFace face)
{
	if(static_cast<unsigned>(face)>5)
		throw std::invalid_argument("get_gl_cube_face");
	return GL_TEXTURE_CUBE_MAP_POSITIVE_X+face;
}

} // namespace GL
} // namespace Qor
