#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

std::vector<std::uint32_t> generate(const std::string& source, GraphicsApi api = OPENGL)
{
	Compiler compiler(Features::latest(api));
	compiler.set_source(source, "test.glsl");
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

}

TEST(SpirVGeneratorTest, Smoke)
{
	std::vector<std::uint32_t> code = generate(
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec4 position;\n"
		"void main() { gl_Position = position; }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 color;\n"
		"void main() { color = gl_FragCoord; }\n");
	ToolResult val = run_spirv_val(code, "spv1.5");
	EXPECT_EQ(0, val.status) << val.output << run_spirv_dis(code);
	std::cout << run_spirv_dis(code);
}
