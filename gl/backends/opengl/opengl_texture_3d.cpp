/*
 * Creates and fills storage for both 3D textures and 2D arrays, which share the same GL calls and
 * differ in the target given at construction. allocate must run before sub_image; for an array, z
 * and depth count layers instead of slices.
 */
#include "gl/backends/opengl/opengl_texture_3d.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/texture_3d.h"

namespace Qor {
namespace GL {

OpenGLTexture3D::OpenGLTexture3D():
	Texture(GL_TEXTURE_3D)
{
	static RequiredExtension texture3d(GL_EXT_texture3D);
}

// The derived class has to check for the extension its target needs.
OpenGLTexture3D::OpenGLTexture3D(std::uint32_t t):
	Texture(t)
{ }

const Texture3D& OpenGLTexture3D::self() const
{
	return static_cast<const Texture3D&>(*this);
}

bool OpenGLTexture3D::is_array() const
{
	return target==GL_TEXTURE_2D_ARRAY;
}

void OpenGLTexture3D::allocate()
{
	if(!id)
		create();
	const Texture3D& tex = self();
	const GLenum fmt = get_gl_pixelformat(storage_fmt);
	if(GL_ARB_texture_storage)
	{
		if(GL_ARB_direct_state_access)
			glTextureStorage3D(id, levels, fmt, tex.get_width(), tex.get_height(), tex.get_depth());
		else
		{
			bind_scratch();
			glTexStorage3D(target, levels, fmt, tex.get_width(), tex.get_height(), tex.get_depth());
		}
	}
	else
	{
		// Checked here too, because the constructor taking a target does not ask for the extension
		// that brings glTexImage3D.
		static RequiredExtension texture3d(GL_EXT_texture3D);
		bind_scratch();
		const UploadFormat up = get_upload_format();
		for(unsigned i=0; i<levels; ++i)
		{
			// The depth must follow the target: below 8 by 8 by 4, a 3D texture has 4 by 4 by 2
			// and an array 4 by 4 by 4.
			const Texture3D::LevelSize ls = tex.get_level_size(i);
			glTexImage3D(target, i, fmt, ls.width, ls.height, ls.depth, 0, up.components, up.type, nullptr);
		}
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels-1);
	}
	apply_swizzle();
}

void OpenGLTexture3D::sub_image(unsigned level, int x, int y, int z, unsigned w, unsigned h, unsigned d, const void* data)
{
	const UploadFormat up = get_upload_format();
	set_unpack_alignment();
	if(GL_ARB_direct_state_access)
		glTextureSubImage3D(id, level, x, y, z, w, h, d, up.components, up.type, data);
	else
	{
		static RequiredExtension texture3d(GL_EXT_texture3D);
		bind_scratch();
		glTexSubImage3D(target, level, x, y, z, w, h, d, up.components, up.type, data);
	}
}

} // namespace GL
} // namespace Qor
