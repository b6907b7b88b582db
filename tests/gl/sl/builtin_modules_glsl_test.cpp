// The GLSL that a program compile makes of the built-in modules and the
// coverage module passes the reference compiler, and the stages of one
// program link.
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

std::string read_module(const std::string& name)
{
	// Cook-Torrance lighting needs the vertex stage of common.
	if(name=="cooktorrance")
		return "import common;\nimport cooktorrance;\n";
	if(name=="coverage")
	{
		std::ifstream in(std::string(QOR_SOURCE_DIR)+"/tests/gl/sl/data/coverage.glsl");
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}
	std::unique_ptr<IO::Seekable> in = Resources::get_builtins().open(name+".glsl");
	std::string text;
	char buf[1024];
	while(std::size_t n = (in ? in->read(buf, sizeof(buf)) : 0))
		text.append(buf, n);
	return text;
}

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
	std::string text = read_module(name);
	ASSERT_FALSE(text.empty());

	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(text, name+(name=="cooktorrance" ? "_host.glsl" : ".glsl"));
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

INSTANTIATE_TEST_SUITE_P(Modules, BuiltinModuleGlslTest, testing::Values(
		"qor_interface", "flat_effect", "cubemap_effect", "lighting", "shadow", "environment", "common",
		"cooktorrance", "phong", "pbr_material", "splat", "unlit", "occluder", "occluder_thsm", "_bloom",
		"_bloom_blur", "_bloom_combine", "_colorcurve", "_ambientocclusion", "_ambientocclusion_occlude",
		"_ambientocclusion_combine", "_sky", "_sky_transmittance", "_sky_distant", "_sky_backdrop",
		"_pbr_prefilter", "_pbr_fresnel_lookup", "_envmap_irradiance", "_envmap_specular", "coverage"),
	[](const testing::TestParamInfo<std::string>& info){
		std::string n = info.param;
		return (n[0]=='_' ? "effect"+n : n);
	});
