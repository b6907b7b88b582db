/*
 * Allocates the single level of a multisample texture, by name, through the scratch binding or as
 * mutable storage, whichever the driver allows. There is no upload, since GL fills such textures
 * only by rendering or shader writes.
 */
#include "gl/backends/opengl/opengl_texture_2d_multisample.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_multisample.h"
#include "gl/extensions/arb_texture_storage_multisample.h"
#include "gl/texture_2d_multisample.h"

namespace Qor {
namespace GL {

OpenGLTexture2DMultisample::OpenGLTexture2DMultisample():
	Texture(GL_TEXTURE_2D_MULTISAMPLE)
{
	static RequiredExtension multisample(GL_ARB_texture_multisample);
}

const Texture2DMultisample& OpenGLTexture2DMultisample::self() const
{
	return static_cast<const Texture2DMultisample&>(*this);
}

void OpenGLTexture2DMultisample::allocate()
{
	if(!id)
		create();
	const Texture2DMultisample& tex = self();
	const GLenum fmt = get_gl_pixelformat(storage_fmt);
	if(!GL_ARB_texture_storage_multisample)
	{
		bind_scratch();
		// Textures attached to one framebuffer must agree on this last argument, or the
		// framebuffer is incomplete.
		glTexImage2DMultisample(target, tex.get_samples(), fmt, tex.get_width(), tex.get_height(), GL_FALSE);
	}
	else if(GL_ARB_direct_state_access)
		glTextureStorage2DMultisample(id, tex.get_samples(), fmt, tex.get_width(), tex.get_height(), GL_FALSE);
	else
	{
		bind_scratch();
		glTexStorage2DMultisample(target, tex.get_samples(), fmt, tex.get_width(), tex.get_height(), GL_FALSE);
	}
	// Swizzle is texture state, so GL accepts it on this target, where filter and wrap settings
	// are errors.
	apply_swizzle();
}

} // namespace GL
} // namespace Qor
