#ifndef QOR_GL_BACKENDS_OPENGL_PIXEL_FORMAT_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_PIXEL_FORMAT_BACKEND_H

#include "gl/pixel_format.h"

namespace Qor {
namespace GL {

// The results are GLenum values; GLenum is unsigned int.

/// GL format of the components; std::invalid_argument for blue-first, luminance or unknown codes.
unsigned get_gl_components(PixelComponents comp);

/// GL internal format; std::invalid_argument for a code without one.
unsigned get_gl_pixelformat(PixelFormat fmt);

} // namespace GL
} // namespace Qor

#endif
