#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_CUBE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_TEXTURE_CUBE_H

#include "gl/texture.h"
#include "gl/texture_cube_face.h"

namespace Qor {
namespace GL {

class TextureCube;

/**
The GL side of a cube map; constructing one needs GL_ARB_texture_cube_map.
The first cube of the process turns on seamless filtering where the driver
has it.
*/
class OpenGLTextureCube: public Texture
{
protected:
	OpenGLTextureCube();

	/// Creates the GL storage of all faces and levels.
	void allocate();
	/// Uploads a rectangle of one face of one level; nothing is checked.
	void sub_image(TextureCubeFace face, unsigned level, int x, int y, unsigned width, unsigned height, const void* data);

public:
	/// Whether seamless filtering has been turned on in this process.
	static bool is_seamless_enabled();

private:
	const TextureCube& self() const;
};

} // namespace GL
} // namespace Qor

#endif
