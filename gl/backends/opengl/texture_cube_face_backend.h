#ifndef QOR_GL_BACKENDS_OPENGL_TEXTURE_CUBE_FACE_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_TEXTURE_CUBE_FACE_BACKEND_H

#include "gl/texture_cube_face.h"

namespace Qor {
namespace GL {

/// The GL face target (a GLenum); std::invalid_argument "get_gl_cube_face" above 5.
unsigned get_gl_cube_face(TextureCubeFace face);

} // namespace GL
} // namespace Qor

#endif
