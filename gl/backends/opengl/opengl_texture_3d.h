#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_3D_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_3D_H

#include "gl/texture.h"

namespace Qor {
namespace GL {

class Texture3D;

/// The GL side of a 3D texture or a 2D array texture.
class OpenGLTexture3D: public Texture
{
protected:
	/// A 3D texture; needs GL_EXT_texture3D.
	OpenGLTexture3D();
	/// Another target (the 2D array); requires nothing.
	explicit OpenGLTexture3D(std::uint32_t target);

	/// Creates the GL storage of all levels.
	void allocate();
	/// Uploads a box of one level; nothing is checked.
	void sub_image(unsigned level, int x, int y, int z, unsigned width, unsigned height, unsigned depth, const void* data);

public:
	/// True for a 2D array, whose layer count is not halved per level.
	bool is_array() const;

private:
	const Texture3D& self() const;
};

} // namespace GL
} // namespace Qor

#endif
