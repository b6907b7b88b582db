#ifndef QOR_GL_GRAPHICS_API_H
#define QOR_GL_GRAPHICS_API_H

#include <cstdint>

namespace Qor {
namespace GL {

enum GraphicsApi: std::uint32_t
{
	OPENGL = 0,
	OPENGL_ES = 1,
	VULKAN = 2
};

/** The API this build renders with. */
inline GraphicsApi get_backend_api() { return OPENGL; }

} // namespace GL
} // namespace Qor

#endif
