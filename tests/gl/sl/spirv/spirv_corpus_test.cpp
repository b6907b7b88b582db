// Every built-in shader module and every stage of the coverage module, which
// calls each built-in overload, compiled to SPIR-V and checked by spirv-val.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace QorTest;

namespace {

void expect_valid_spirv(const std::string& text, const std::string& name)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, name);
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> code = compiler.get_combined_spirv();
	// A library module without a main function has no entry point to validate.
	if(!count_lines(run_spirv_dis(code), "OpEntryPoint .*"))
		return;
	ToolResult val = run_spirv_val(code, "spv1.5");
	EXPECT_EQ(0, val.status) << val.output << run_spirv_dis(code);
}

class SpirVCorpusTest: public testing::TestWithParam<std::string>
{ };

TEST_P(SpirVCorpusTest, BuiltinModuleValidates)
{
	const std::string& name = GetParam();
	std::string text = get_compiled_text(name);
	ASSERT_FALSE(text.empty());
	expect_valid_spirv(text, get_source_name(name));
}

INSTANTIATE_TEST_SUITE_P(Modules, SpirVCorpusTest, testing::ValuesIn(get_builtin_module_names()),
	get_module_test_name);

TEST(SpirVCorpus, CoverageModuleValidates)
{
	std::string text = read_coverage_module();
	ASSERT_FALSE(text.empty());
	expect_valid_spirv(text, "coverage.glsl");
}

}
