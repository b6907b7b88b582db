#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_1D_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_1D_H

#include "gl/texture.h"

namespace Qor {
namespace GL {

class Texture1D;

/// The GL side of a 1D texture; constructing one needs GL_QOR_texture1D.
class OpenGLTexture1D: public Texture
{
protected:
	OpenGLTexture1D();

	/// Creates the GL storage of all levels.
	void allocate();
	/// Uploads texels of one level; nothing is checked.
	void sub_image(unsigned level, unsigned x, unsigned width, const void* data);

private:
	const Texture1D& self() const;
};

} // namespace GL
} // namespace Qor

#endif
