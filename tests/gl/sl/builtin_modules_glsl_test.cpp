// The GLSL that a program compile makes of the built-in modules and the
// coverage module passes the reference compiler, and the stages of one
// program link.
#include <cstdio>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using namespace QorTest;

namespace {

const char* get_suffix(Stage::Type type)
{
	switch(type)
	{
	case Stage::VERTEX: return ".vert";
	case Stage::TESS_CONTROL: return ".tesc";
	case Stage::TESS_EVAL: return ".tese";
	case Stage::GEOMETRY: return ".geom";
	case Stage::FRAGMENT: return ".frag";
	case Stage::COMPUTE: return ".comp";
	default: return "";
	}
}

bool has_main(Stage& stage)
{
	for(FunctionDeclaration* func: find_nodes<FunctionDeclaration>(stage.content))
		if(func->name=="main" && func->definition==func)
			return true;
	return false;
}

} // namespace

class BuiltinModuleGlslTest: public testing::TestWithParam<std::string>
{ };

TEST_P(BuiltinModuleGlslTest, StagesPassTheReferenceCompiler)
{
	const std::string name = GetParam();
	std::string text = get_compiled_text(name);
	ASSERT_FALSE(text.empty());

	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, get_source_name(name));
	// As a program build does, also without values.
	compiler.specialize({});
	compiler.compile(Compiler::PROGRAM);

	// A program's stages link; compute stands alone.  Library stages without
	// main are left to the optimiser, which removes them.
	std::vector<ShaderFile> program;
	std::vector<ShaderFile> compute;
	for(Stage& stage: CompilerTestPeer::get_module(compiler).stages)
	{
		if(!has_main(stage))
			continue;
		ShaderFile file{ get_suffix(stage.type), compiler.get_stage_glsl(stage.type) };
		(stage.type==Stage::COMPUTE ? compute : program).push_back(file);
	}
	static const ShaderFile limits = get_glslang_limits();
	for(std::vector<ShaderFile>* files: { &program, &compute })
	{
		if(files->empty())
			continue;
		files->push_back(limits);
		GlslangResult result = run_glslang(*files);
		std::string texts;
		if(result.status)
			for(const ShaderFile& f: *files)
				if(f.suffix!=".conf")
					texts += "--- "+f.suffix+"\n"+f.text;
		EXPECT_EQ(0, result.status) << result.log << texts;
	}
}

std::vector<std::string> get_tested_modules()
{
	std::vector<std::string> names = get_builtin_module_names();
	names.push_back("coverage");
	return names;
}

INSTANTIATE_TEST_SUITE_P(Modules, BuiltinModuleGlslTest, testing::ValuesIn(get_tested_modules()),
	get_module_test_name);
