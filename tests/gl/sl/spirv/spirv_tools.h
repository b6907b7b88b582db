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
/** The lines of a disassembly that contain the text. */
std::vector<std::string> find_lines(const std::string& disassembly, const std::string& text);
/** How often the text occurs as a whole line of the disassembly. */
unsigned count_lines(const std::string& disassembly, const std::string& line);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
