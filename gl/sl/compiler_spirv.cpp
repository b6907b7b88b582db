/*
 * Runs a new SPIR-V generator over the whole module and returns its words, once require_compiled
 * has passed.
 */
#include "gl/sl/compiler.h"
#include "gl/sl/spirv/spirv_generator.h"

namespace Qor {
namespace GL {
namespace SL {

std::vector<std::uint32_t> Compiler::get_combined_spirv() const
{
	require_compiled("Compiler::get_combined_spirv");
	SpirVGenerator generator;
	generator.apply(*module, features);
	return generator.get_code();
}

} // namespace SL
} // namespace GL
} // namespace Qor
