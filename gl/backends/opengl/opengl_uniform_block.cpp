/*
 * Checks at construction that the driver offers shader objects and, for a buffer-backed block,
 * uniform buffers as well.
 */
#include "gl/backends/opengl/opengl_uniform_block.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_uniform_buffer_object.h"

namespace Qor {
namespace GL {

OpenGLUniformBlock::OpenGLUniformBlock(bool buffer_backed)
{
	static RequiredExtension _shaders(GL_ARB_shader_objects);
	if(buffer_backed)
		static RequiredExtension _ubo(GL_ARB_uniform_buffer_object);
}

} // namespace GL
} // namespace Qor
