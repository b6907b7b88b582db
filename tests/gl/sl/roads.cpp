#include "tests/gl/sl/roads.h"
#include <exception>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/spirv/spirv_tools.h"
#ifdef QOR_TEST_GLSLANG_LIBRARY
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>
#endif

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {

const char* const road_names[N_ROADS] = { "the source, by glslang", "our GLSL", "our SPIR-V",
	"glslang's SPIR-V of our GLSL", "our SPIR-V without the optimiser" };

std::string RoadRun::get_listing() const
{
	return spirv.empty() ? glsl : run_spirv_dis(spirv);
}

std::string get_source_glsl(const std::string& module)
{
	std::string text = module;
	std::string::size_type pragma = text.find("#pragma QOR stage(");
	if(pragma!=std::string::npos)
		text.replace(pragma, text.find('\n', pragma)-pragma, "#version 450");
	else
		text = "#version 450\n"+text;
	return text;
}

namespace {

std::vector<std::uint32_t> compile_road_spirv(const std::string& module, bool optimise)
{
	Compiler compiler(Features::latest(OPENGL));
	CompilerTestPeer::set_run_optimizer(compiler, optimise);
	compiler.set_source(module, "roads.glsl");
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

std::string compile_road_glsl(const std::string& module)
{
	Compiler compiler(Features::from_api_version(OPENGL, Version(4, 50)));
	compiler.set_source(module, "roads.glsl");
	// As a program build does: specialisation constants take their defaults.
	compiler.specialize({});
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::COMPUTE);
}

void run_road(RoadRun& run, const std::vector<std::uint32_t>& buffer)
{
	run.buffer = ComputeRunner::run({ { GL_COMPUTE_SHADER, run.spirv.empty() ? run.glsl : std::string(), run.spirv } },
		buffer, run.error);
}

#ifdef QOR_TEST_GLSLANG_LIBRARY
/* In the process, glslang and the validator take milliseconds where their
commands take most of a module's time. */

struct GlslangProcess
{
	GlslangProcess() { glslang::InitializeProcess(); }
	~GlslangProcess() { glslang::FinalizeProcess(); }
};

/** What glslangValidator --target-env opengl does with a compute stage. */
GlslangResult compile_road_glslang(const std::string& glsl, std::vector<std::uint32_t>& words)
{
	static GlslangProcess process;
	GlslangResult result;
	const EShMessages messages = EShMessages(EShMsgSpvRules);
	glslang::TShader shader(EShLangCompute);
	const char* strings[] = { glsl.c_str() };
	shader.setStrings(strings, 1);
	shader.setEnvInput(glslang::EShSourceGlsl, EShLangCompute, glslang::EShClientOpenGL, 100);
	shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
	shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
	glslang::TProgram program;
	if(!shader.parse(GetDefaultResources(), 100, false, messages))
	{
		result.log = shader.getInfoLog();
		return result;
	}
	program.addShader(&shader);
	if(!program.link(messages))
	{
		result.log = program.getInfoLog();
		return result;
	}
	glslang::GlslangToSpv(*program.getIntermediate(EShLangCompute), words);
	result.status = 0;
	return result;
}

ToolResult validate_road_spirv(const std::vector<std::uint32_t>& words)
{
	ToolResult result;
	spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_5);
	tools.SetMessageConsumer([&result](spv_message_level_t, const char*, const spv_position_t& p, const char* message){
		result.output += "word "+std::to_string(p.index)+": "+message+"\n";
	});
	result.status = (tools.Validate(words) ? 0 : 1);
	return result;
}
#else
GlslangResult compile_road_glslang(const std::string& glsl, std::vector<std::uint32_t>& words)
{
	return compile_glslang_spirv({ ".comp", glsl }, words);
}

ToolResult validate_road_spirv(const std::vector<std::uint32_t>& words)
{
	return run_spirv_val(words, "spv1.5");
}
#endif

/** glslang's SPIR-V of a GLSL text, run. */
void run_glslang_road(RoadRun& run, const std::string& glsl, const std::vector<std::uint32_t>& buffer, const char* whose)
{
	run.glsl = glsl;
	GlslangResult status = compile_road_glslang(glsl, run.spirv);
	if(status.status!=0)
		run.error = std::string("glslang refused ")+whose+": "+status.log;
	else
		run_road(run, buffer);
}

bool contains_road(const std::vector<Road>& roads, Road r)
{
	for(Road s: roads)
		if(s==r)
			return true;
	return false;
}

} // namespace

void run_roads(const std::string& module, const std::vector<std::uint32_t>& buffer,
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS])
{
	if(contains_road(roads, SOURCE))
		run_glslang_road(runs[SOURCE], get_source_glsl(module), buffer, "the source");
	if(contains_road(roads, OUR_GLSL) || contains_road(roads, GLSLANG_SPIRV))
	{
		std::string glsl;
		try
		{
			glsl = compile_road_glsl(module);
		}
		catch(const std::exception& e)
		{
			runs[OUR_GLSL].error = runs[GLSLANG_SPIRV].error = std::string("our compiler refused it: ")+e.what();
		}
		if(!glsl.empty())
		{
			runs[OUR_GLSL].glsl = glsl;
			if(contains_road(roads, OUR_GLSL))
				run_road(runs[OUR_GLSL], buffer);
			if(contains_road(roads, GLSLANG_SPIRV))
				run_glslang_road(runs[GLSLANG_SPIRV], glsl, buffer, "our GLSL");
		}
	}
	for(Road r: { OUR_SPIRV, UNOPTIMISED_SPIRV })
	{
		if(!contains_road(roads, r))
			continue;
		try
		{
			runs[r].spirv = compile_road_spirv(module, r==OUR_SPIRV);
		}
		catch(const std::exception& e)
		{
			runs[r].error = std::string("our compiler refused it: ")+e.what();
			continue;
		}
		ToolResult check = validate_road_spirv(runs[r].spirv);
		if(check.status!=0)
			runs[r].error = "spirv-val refused it: "+check.output;
		else
			run_road(runs[r], buffer);
	}
}

} // namespace QorTest
