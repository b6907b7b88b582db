/*
 * Creates the six square faces of a cube map at each level and uploads rectangles into single
 * faces. allocate must run before sub_image, which addresses a face as a layer or as a target of
 * its own, depending on direct state access.
 */
#include "gl/backends/opengl/opengl_texture_cube.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/backends/opengl/texture_cube_face_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_seamless_cube_map.h"
#include "gl/extensions/arb_texture_cube_map.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/texture_cube.h"

namespace Qor {
namespace GL {

namespace {

// Set by the first constructor that finds the extension and not cleared again, so later cubes skip
// the glEnable.
bool seamless_enabled = false;

} // namespace

OpenGLTextureCube::OpenGLTextureCube():
	Texture(GL_TEXTURE_CUBE_MAP)
{
	static RequiredExtension cube_map(GL_ARB_texture_cube_map);
	if(GL_ARB_seamless_cube_map && !seamless_enabled)
	{
		glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
		seamless_enabled = true;
	}
}

bool OpenGLTextureCube::is_seamless_enabled()
{
	return seamless_enabled;
}

const TextureCube& OpenGLTextureCube::self() const
{
	return static_cast<const TextureCube&>(*this);
}

void OpenGLTextureCube::allocate()
{
	if(!id)
		create();
	const unsigned size = self().get_size();
	const GLenum fmt = get_gl_pixelformat(storage_fmt);
	if(GL_ARB_texture_storage)
	{
		if(GL_ARB_direct_state_access)
			glTextureStorage2D(id, levels, fmt, size, size);
		else
		{
			bind_scratch();
			glTexStorage2D(target, levels, fmt, size, size);
		}
	}
	else
	{
		bind_scratch();
		const UploadFormat up = get_upload_format();
		// Mutable storage has to be specified face by face, and the six face targets are
		// consecutive enum values. A size of 16 with 3 levels makes 18 images, with sides of 16, 8
		// and 4.
		for(unsigned i=0; i<levels; ++i)
			for(unsigned j=0; j<6; ++j)
				glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X+j, i, fmt, size>>i, size>>i, 0, up.components, up.type, nullptr);
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels-1);
	}
	apply_swizzle();
}

void OpenGLTextureCube::sub_image(TextureCubeFace face, unsigned level, int x, int y, unsigned w, unsigned h, const void* data)
{
	const UploadFormat up = get_upload_format();
	set_unpack_alignment();
	// By name, a cube map is addressed like an array of six layers, so the face value itself
	// serves as the z offset and must be 0 to 5 in GL's face order.
	if(GL_ARB_direct_state_access)
		glTextureSubImage3D(id, level, x, y, face, w, h, 1, up.components, up.type, data);
	else
	{
		bind_scratch();
		glTexSubImage2D(get_gl_cube_face(face), level, x, y, w, h, up.components, up.type, data);
	}
}

} // namespace GL
} // namespace Qor
