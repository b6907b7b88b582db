#include "core/exceptions.h"
#include "gl/backends/opengl/opengl_program.h"

namespace Qor {
namespace GL {

// Waits for the compiler's per-stage GLSL output.
void OpenGLProgram::add_glsl_stages(const Module&, const std::map<std::string, int>&)
{
	throw unsupported("OpenGLProgram::add_glsl_stages");
}

} // namespace GL
} // namespace Qor
