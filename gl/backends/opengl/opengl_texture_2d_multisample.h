#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_MULTISAMPLE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_2D_MULTISAMPLE_H

#include "gl/texture.h"

namespace Qor {
namespace GL {

class Texture2DMultisample;

/// The GL side of a multisample texture; constructing one needs GL_ARB_texture_multisample.
class OpenGLTexture2DMultisample: public Texture
{
protected:
	OpenGLTexture2DMultisample();

	/// Creates the GL storage, with sample locations left to the driver.
	void allocate();

private:
	const Texture2DMultisample& self() const;
};

} // namespace GL
} // namespace Qor

#endif
