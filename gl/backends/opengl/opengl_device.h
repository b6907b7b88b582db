#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_DEVICE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_DEVICE_H

#include <cstdint>
#include <vector>
#include "core/non_copyable.h"
#include "graphics/gl_context.h"

namespace Qor {

namespace Graphics {
class Window;
}

namespace GL {

class OpenGLBuffer;
class OpenGLPipelineState;
class OpenGLTexture;

/**
The OpenGL part of a device: the window's GL context and the binding state
that textures, buffers and the pipeline state share so that they rebind and
unbind no more than needed.  Those users read and write the fields directly.
*/
class OpenGLDevice: public NonCopyable
{
public:
	Graphics::GLContext context;
	/** The pipeline state most recently applied here; the two clear each
	other's pointers. */
	OpenGLPipelineState *last_pipeline_state = nullptr;
	/** GL texture target bound on each texture unit, 0 for none. */
	std::vector<std::uint32_t> bound_tex_targets;
	std::vector<std::uint8_t> bound_storage_textures;
	std::vector<std::uint8_t> bound_uniform_blocks;
	std::vector<std::uint8_t> bound_storage_buffers;
	/** 0 while primitive restart has never been enabled. */
	std::uint32_t primitive_restart_index = 0;
	std::uint32_t n_clip_distances = 0;
	bool clip_origin_upper_left = false;
	/** Buffer bound to the array-buffer target for editing. */
	OpenGLBuffer *scratch_buffer = nullptr;
	/** Texture bound on texture unit 0 for editing. */
	OpenGLTexture *scratch_texture = nullptr;

	/** Creates the context and asks for one frame per swap where the server
	offers swap control. */
	OpenGLDevice(Graphics::Window &, const Graphics::GLOptions &);

	/** Newest core profile, double-buffered, no alpha, stencil or multisampling. */
	static Graphics::GLOptions create_default_options();
};

} // namespace GL
} // namespace Qor

#endif
