#ifndef QOR_GL_BACKENDS_OPENGL_DATA_TYPE_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_DATA_TYPE_BACKEND_H

#include "gl/data_type.h"

namespace Qor {
namespace GL {

/// GL type enumeration (a GLenum); std::invalid_argument for a type without one.
unsigned get_gl_type(DataType type);

/// The data type of a GL type enumeration; std::invalid_argument for an unknown one.
DataType from_gl_type(unsigned gl_type);

} // namespace GL
} // namespace Qor

#endif
