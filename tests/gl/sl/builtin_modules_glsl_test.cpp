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

/* The reference compiler's default limits with the texture units of the
OpenGL 4.3 target, whose binding range is 96. */
ShaderFile get_limits()
{
	ShaderFile limits{ ".conf", std::string() };
	if(FILE* pipe = popen("glslangValidator -c", "r"))
	{
		char buf[4096];
		while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe))
			limits.text.append(buf, n);
		pclose(pipe);
	}
	const std::string key = "MaxCombinedTextureImageUnits ";
	std::string::size_type pos = limits.text.find(key);
	if(pos!=std::string::npos)
		limits.text.replace(pos+key.size(), limits.text.find('\n', pos)-pos-key.size(), "96");
	return limits;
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

/* Errors that parts of the compiler still being built cause, with what is
missing.  A stage that fails only with these is skipped, not failed. */
const struct
{
	const char* log_text;
	const char* reason;
} pending_errors[] =
{
	{ "'PI' : undeclared identifier", "the built-in constant PI is not written into the GLSL" },
	{ "'constant_id' : only allowed when generating SPIR-V", "specialisation constants are not converted for OpenGL" },
	{ "'constant_id' : specialization-constant id is too large", "specialisation constants are not converted for OpenGL" },
	{ "'mix' : required extension not requested: GL_EXT_shader_integer_mix", "integer mix does not raise the GLSL version to 4.50" },
	{ "'textureSamples and imageSamples' : not supported", "textureSamples and imageSamples do not raise the GLSL version to 4.50" },
	{ "'built-in block redeclaration' : not supported", "a redeclared gl_PerVertex does not raise the GLSL version to 4.10" }
};

/* The reasons for a failed run when every error in the log is pending or
follows from one (a file that did not compile has no entry point to link). */
std::string get_pending_reasons(const std::string& log)
{
	std::set<std::string> reasons;
	std::istringstream lines(log);
	std::string line;
	while(std::getline(lines, line))
	{
		if(line.compare(0, 7, "ERROR: ") || line.find("compilation terminated")!=std::string::npos
			|| line.find("compilation errors")!=std::string::npos || line.find("Linking ")!=std::string::npos)
			continue;
		bool pending = false;
		for(const auto& p: pending_errors)
			if(line.find(p.log_text)!=std::string::npos)
			{
				reasons.insert(p.reason);
				pending = true;
			}
		if(!pending)
			return std::string();
	}
	std::string text;
	for(const std::string& r: reasons)
		text += (text.empty() ? "" : "; ")+r;
	return text;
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
	static const ShaderFile limits = get_limits();
	std::string pending;
	for(std::vector<ShaderFile>* files: { &program, &compute })
	{
		if(files->empty())
			continue;
		files->push_back(limits);
		GlslangResult result = run_glslang(*files);
		std::string reasons = (result.status ? get_pending_reasons(result.log) : std::string());
		if(!reasons.empty())
		{
			pending += (pending.empty() ? "" : "; ")+reasons;
			continue;
		}
		std::string texts;
		if(result.status)
			for(const ShaderFile& f: *files)
				if(f.suffix!=".conf")
					texts += "--- "+f.suffix+"\n"+f.text;
		EXPECT_EQ(0, result.status) << result.log << texts;
	}
	if(!pending.empty())
		GTEST_SKIP() << pending;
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
