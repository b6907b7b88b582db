#ifndef QOR_TESTS_GL_SL_SPIRV_SPIRV_TOOLS_H
#define QOR_TESTS_GL_SL_SPIRV_SPIRV_TOOLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

struct ToolResult
{
	int status = -1;
	std::string output;
};

/** spirv-val with the target environment ("spv1.5", "vulkan1.2"). */
ToolResult run_spirv_val(const std::vector<std::uint32_t>&, const std::string& target_env);
/** spirv-dis --raw-id --no-header --no-indent; the text, or the tool's complaint. */
std::string run_spirv_dis(const std::vector<std::uint32_t>&);
/** The lines of the disassembly that match the regular expression as a whole. */
std::vector<std::string> find_lines(const std::string& disassembly, const std::string& pattern);
/** How many lines of the disassembly match the regular expression as a whole. */
unsigned count_lines(const std::string& disassembly, const std::string& pattern);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
