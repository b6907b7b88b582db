#include "core/exceptions.h"
#include "gl/pipeline/glsl_module.h"

namespace Qor {
namespace GL {

// Waits for the compiler's combined GLSL output.
void GlslModule::compile(SL::Compiler&)
{
	throw unsupported("GlslModule::compile");
}

} // namespace GL
} // namespace Qor
