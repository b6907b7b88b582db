#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_ARRAY_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_ARRAY_H

#include "gl/texture_3d.h"

namespace Qor {
namespace GL {

/// The GL side of a 2D array texture; constructing one needs GL_EXT_texture_array.
class OpenGLTexture2DArray: public Texture3D
{
protected:
	OpenGLTexture2DArray();
};

} // namespace GL
} // namespace Qor

#endif
