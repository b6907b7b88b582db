/*
 * Gives a 1D texture its GL storage and uploads texels into it. allocate makes the GL name when
 * there is none, then takes immutable storage where the driver has it and one glTexImage1D per
 * level otherwise; sub_image needs that storage to exist already.
 */
#include "gl/backends/opengl/opengl_texture_1d.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/qor_texture1d.h"
#include "gl/texture_1d.h"

namespace Qor {
namespace GL {

OpenGLTexture1D::OpenGLTexture1D():
	Texture(GL_TEXTURE_1D)
{
	static RequiredExtension texture1d(GL_QOR_texture1D);
}

const Texture1D& OpenGLTexture1D::self() const
{
	return static_cast<const Texture1D&>(*this);
}

void OpenGLTexture1D::allocate()
{
	if(!id)
		create();
	const unsigned width = self().get_width();
	const GLenum fmt = get_gl_pixelformat(storage_fmt);
	if(GL_ARB_texture_storage)
	{
		if(GL_ARB_direct_state_access)
			glTextureStorage1D(id, levels, fmt, width);
		else
		{
			bind_scratch();
			glTexStorage1D(target, levels, fmt, width);
		}
	}
	else
	{
		bind_scratch();
		// The GL default is 1000, which would leave a shorter mipmap chain incomplete under a
		// mipmapping filter; 3 levels give 2 here.
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels-1);
		const UploadFormat up = get_upload_format();
		// A width of 8 gives 8, 4 and 2 over 3 levels.
		for(unsigned i=0; i<levels; ++i)
			glTexImage1D(target, i, fmt, width>>i, 0, up.components, up.type, nullptr);
	}
	apply_swizzle();
}

void OpenGLTexture1D::sub_image(unsigned level, unsigned x, unsigned w, const void* data)
{
	const UploadFormat up = get_upload_format();
	set_unpack_alignment();
	if(GL_ARB_direct_state_access)
		glTextureSubImage1D(id, level, x, w, up.components, up.type, data);
	else
	{
		bind_scratch();
		glTexSubImage1D(target, level, x, w, up.components, up.type, data);
	}
}

} // namespace GL
} // namespace Qor
