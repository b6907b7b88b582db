/*
 * Runs the external SPIR-V validator and disassembler on a module held in memory and searches the
 * text they print. Both tools go through one helper, which writes the words to a temporary file,
 * runs the command in a shell and collects output and exit status. The line searches then work on
 * the disassembly as plain text.
 */
#include "tests/gl/sl/spirv/spirv_tools.h"
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <sys/wait.h>

namespace Qor {
namespace GL {
namespace SL {

namespace {

ToolResult run_on_words(const std::vector<std::uint32_t>& words, const std::string& command)
{
	char path[] = "/tmp/qor_spirv_XXXXXX";
	int fd = mkstemp(path);
	if(fd<0)
		throw std::runtime_error("mkstemp");
	std::size_t bytes = words.size()*4;
	bool written = (write(fd, words.data(), bytes)==static_cast<ssize_t>(bytes));
	close(fd);
	if(!written)
		throw std::runtime_error("write");

	ToolResult result;
	// The error stream joins the output, so a tool's complaints end up in the result as well.
	std::string full = command+" "+path+" 2>&1";
	FILE* pipe = popen(full.c_str(), "r");
	if(!pipe)
		throw std::runtime_error("popen");
	char buffer[4096];
	while(std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
		result.output.append(buffer, n);
	// pclose waits for the tool to end, so the file it reads may be removed afterwards.
	int status = pclose(pipe);
	result.status = (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
	unlink(path);
	return result;
}

}

ToolResult run_spirv_val(const std::vector<std::uint32_t>& words, const std::string& target_env)
{
	return run_on_words(words, "spirv-val --target-env "+target_env);
}

std::string run_spirv_dis(const std::vector<std::uint32_t>& words)
{
	return run_on_words(words, "spirv-dis --raw-id --no-header --no-indent").output;
}

std::vector<std::string> find_lines(const std::string& disassembly, const std::string& pattern)
{
	std::regex re(pattern);
	std::vector<std::string> lines;
	std::istringstream in(disassembly);
	for(std::string line; std::getline(in, line); )
		if(std::regex_match(line, re))
			lines.push_back(line);
	return lines;
}

unsigned count_lines(const std::string& disassembly, const std::string& pattern)
{
	return find_lines(disassembly, pattern).size();
}

} // namespace SL
} // namespace GL
} // namespace Qor
