#include "gl/pipeline/glsl_module.h"
#include "gl/sl/compiler.h"

namespace Qor {
namespace GL {

void GlslModule::compile(SL::Compiler& compiler)
{
	compiler.compile(SL::Compiler::MODULE);
	std::string text = compiler.get_combined_glsl();
	SL::SourceMap map = compiler.get_source_map();
	// Nothing is replaced until the compiler has succeeded.
	source = std::move(text);
	source_map = std::move(map);
}

} // namespace GL
} // namespace Qor
