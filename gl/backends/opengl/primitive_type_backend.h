#ifndef QOR_GL_BACKENDS_OPENGL_PRIMITIVE_TYPE_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_PRIMITIVE_TYPE_BACKEND_H

#include "gl/primitive_type.h"

namespace Qor {
namespace GL {

/// GL primitive mode (a GLenum); std::invalid_argument for a value past PATCHES.
unsigned get_gl_primitive_type(PrimitiveType type);

} // namespace GL
} // namespace Qor

#endif
