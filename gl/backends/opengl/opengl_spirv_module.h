#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_SPIRV_MODULE_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_SPIRV_MODULE_H

#include "core/non_copyable.h"

namespace Qor {
namespace GL {

/** The OpenGL side of a SPIR-V module; OpenGL needs nothing kept there. */
class OpenGLSpirVModule: public NonCopyable
{
protected:
	OpenGLSpirVModule() = default;
};

} // namespace GL
} // namespace Qor

#endif
