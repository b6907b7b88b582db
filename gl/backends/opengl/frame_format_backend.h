#ifndef QOR_GL_BACKENDS_OPENGL_FRAME_FORMAT_BACKEND_H
#define QOR_GL_BACKENDS_OPENGL_FRAME_FORMAT_BACKEND_H

#include "gl/frame_format.h"

namespace Qor {
namespace GL {

/// GL attachment point of the attachment's kind (a GLenum).
unsigned get_gl_attachment(FrameAttachment a);

/// GL clear and blit bits for the buffers the format has; 0 for an empty format.
unsigned get_gl_buffer_bits(const FrameFormat& format);

} // namespace GL
} // namespace Qor

#endif
