#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_UNIFORM_BLOCK_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_UNIFORM_BLOCK_H

namespace Qor {
namespace GL {

/// The GL side of a uniform block; it only checks what the driver must offer.
class OpenGLUniformBlock
{
public:
	/** Needs GL_ARB_shader_objects; a block with a binding point lives in a
	buffer and also needs GL_ARB_uniform_buffer_object. */
	explicit OpenGLUniformBlock(bool buffer_backed);
};

} // namespace GL
} // namespace Qor

#endif
