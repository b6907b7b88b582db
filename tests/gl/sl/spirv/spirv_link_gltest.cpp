// Every built-in module and the coverage module, compiled to SPIR-V, is
// loaded stage by stage into the driver and linked into one program.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/compute_runner.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace QorTest;

namespace {

/** The shader types of the entry points of a module, by execution model. */
std::vector<GLenum> get_entry_point_types(const std::vector<std::uint32_t>& words)
{
	static const GLenum types[] = { GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
		GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER };
	std::vector<GLenum> found;
	for(std::size_t i=5; i<words.size() && (words[i]>>16); i+=(words[i]>>16))
		if((words[i]&0xFFFF)==15 && words[i+1]<6)
			found.push_back(types[words[i+1]]);
	return found;
}

/** Links the entry points of the types from the SPIR-V; empty, or the driver's log. */
std::string link_spirv(const std::vector<std::uint32_t>& words, const std::vector<GLenum>& types)
{
	std::vector<ComputeRunner::Shader> shaders;
	for(GLenum type: types)
		shaders.push_back({ type, std::string(), words });
	return ComputeRunner::link(shaders);
}

class SpirVLinkTest: public testing::TestWithParam<std::string>
{ };

TEST_P(SpirVLinkTest, ModuleLinks)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	const std::string& name = GetParam();
	std::string text = get_compiled_text(name);
	ASSERT_FALSE(text.empty());
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, get_source_name(name));
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> words = compiler.get_combined_spirv();

	// A compute stage makes a program of its own.
	std::vector<GLenum> graphics;
	for(GLenum type: get_entry_point_types(words))
	{
		if(type==GL_COMPUTE_SHADER)
			EXPECT_EQ("", link_spirv(words, { type }));
		else
			graphics.push_back(type);
	}
	if(!graphics.empty())
	{
		EXPECT_EQ("", link_spirv(words, graphics));
	}
}

std::vector<std::string> get_linked_modules()
{
	std::vector<std::string> names = get_builtin_module_names();
	names.push_back("coverage");
	return names;
}

INSTANTIATE_TEST_SUITE_P(Modules, SpirVLinkTest, testing::ValuesIn(get_linked_modules()), get_module_test_name);

}
