/*
 * Builds a 3D texture on the array target and requires the extension that defines it.
 */
#include "gl/backends/opengl/opengl_texture_2d_array.h"
#include "gl/extensions/ext_texture_array.h"

namespace Qor {
namespace GL {

OpenGLTexture2DArray::OpenGLTexture2DArray():
	Texture3D(GL_TEXTURE_2D_ARRAY)
{
	static RequiredExtension texture_array(GL_EXT_texture_array);
}

} // namespace GL
} // namespace Qor
