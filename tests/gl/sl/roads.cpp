#include "tests/gl/sl/roads.h"
#include <exception>
#include <stdexcept>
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

namespace {

/** A stage kind as our compiler, the driver and glslang's file names know it. */
struct StageKind
{
	Stage::Type type;
	GLenum gl_type;
	const char* suffix;
};

const StageKind stage_kinds[] = {
	{ Stage::VERTEX, GL_VERTEX_SHADER, ".vert" },
	{ Stage::TESS_CONTROL, GL_TESS_CONTROL_SHADER, ".tesc" },
	{ Stage::TESS_EVAL, GL_TESS_EVALUATION_SHADER, ".tese" },
	{ Stage::GEOMETRY, GL_GEOMETRY_SHADER, ".geom" },
	{ Stage::FRAGMENT, GL_FRAGMENT_SHADER, ".frag" },
	{ Stage::COMPUTE, GL_COMPUTE_SHADER, ".comp" } };

const StageKind& find_kind_of_stage(Stage::Type type)
{
	for(const StageKind& k: stage_kinds)
		if(k.type==type)
			return k;
	throw std::invalid_argument("no stage kind for stage "+std::string(Stage::get_stage_name(type)));
}

const StageKind& find_kind_of_shader(GLenum gl_type)
{
	for(const StageKind& k: stage_kinds)
		if(k.gl_type==gl_type)
			return k;
	throw std::invalid_argument("no stage kind for shader type "+std::to_string(gl_type));
}

const StageKind& find_kind_named(const std::string& name)
{
	for(const StageKind& k: stage_kinds)
		if(name==Stage::get_stage_name(k.type))
			return k;
	throw std::invalid_argument("no stage kind named "+name);
}

}

std::string RoadRun::get_listing() const
{
	std::string listing;
	const std::vector<std::uint32_t>* shown = nullptr;
	for(const ComputeRunner::Shader& s: shaders)
	{
		if(shaders.size()>1)
			listing += std::string("// ")+Stage::get_stage_name(find_kind_of_shader(s.type).type)+"\n";
		if(s.spirv.empty())
			listing += s.glsl+(s.glsl.empty() || s.glsl.back()=='\n' ? "" : "\n");
		// The stages of one SPIR-V module share its words.
		else if(!shown || *shown!=s.spirv)
			listing += run_spirv_dis(s.spirv);
		else
			listing += "(the module above)\n";
		if(!s.spirv.empty())
			shown = &s.spirv;
	}
	return listing;
}

std::vector<ComputeRunner::Shader> get_source_shaders(const std::string& module)
{
	static const std::string pragma = "#pragma QOR stage(";
	std::vector<ComputeRunner::Shader> shaders;
	std::string::size_type at = module.find(pragma);
	if(at==std::string::npos)
		throw std::invalid_argument("the module has no stage pragma");
	const std::string shared = module.substr(0, at);
	while(at!=std::string::npos)
	{
		std::string::size_type name = at+pragma.size();
		std::string::size_type line_end = module.find('\n', at);
		std::string::size_type next = module.find(pragma, line_end);
		const StageKind& kind = find_kind_named(module.substr(name, module.find(')', name)-name));
		std::string own = (line_end==std::string::npos ? std::string() : module.substr(line_end+1, next-line_end-1));
		shaders.push_back({ kind.gl_type, "#version 450\n"+shared+own, { } });
		at = next;
	}
	return shaders;
}

namespace {

/** Our SPIR-V: one module whose entry points the stages share. */
std::vector<ComputeRunner::Shader> compile_road_spirv(const std::string& module, bool optimise)
{
	Compiler compiler(Features::latest(OPENGL));
	CompilerTestPeer::set_run_optimizer(compiler, optimise);
	compiler.set_source(module, "roads.glsl");
	compiler.compile(Compiler::SPIRV);
	std::vector<std::uint32_t> words = compiler.get_combined_spirv();
	std::vector<ComputeRunner::Shader> shaders;
	for(Stage::Type t: compiler.get_stages())
		shaders.push_back({ find_kind_of_stage(t).gl_type, std::string(), words });
	return shaders;
}

std::vector<ComputeRunner::Shader> compile_road_glsl(const std::string& module)
{
	Compiler compiler(Features::from_api_version(OPENGL, Version(4, 50)));
	compiler.set_source(module, "roads.glsl");
	// As a program build does: specialisation constants take their defaults.
	compiler.specialize({});
	compiler.compile(Compiler::PROGRAM);
	std::vector<ComputeRunner::Shader> shaders;
	for(Stage::Type t: compiler.get_stages())
		shaders.push_back({ find_kind_of_stage(t).gl_type, compiler.get_stage_glsl(t), { } });
	return shaders;
}

void run_road(RoadRun& run, const std::vector<std::uint32_t>& buffer, const Draw& draw)
{
	run.buffer = ComputeRunner::run(run.shaders, buffer, run.error, draw);
}

#ifdef QOR_TEST_GLSLANG_LIBRARY
/* In the process, glslang and the validator take milliseconds where their
commands take most of a module's time. */

struct GlslangProcess
{
	GlslangProcess() { glslang::InitializeProcess(); }
	~GlslangProcess() { glslang::FinalizeProcess(); }
};

EShLanguage get_glslang_stage(GLenum type)
{
	switch(type)
	{
	case GL_VERTEX_SHADER: return EShLangVertex;
	case GL_TESS_CONTROL_SHADER: return EShLangTessControl;
	case GL_TESS_EVALUATION_SHADER: return EShLangTessEvaluation;
	case GL_GEOMETRY_SHADER: return EShLangGeometry;
	case GL_FRAGMENT_SHADER: return EShLangFragment;
	default: return EShLangCompute;
	}
}

/** What glslangValidator --target-env opengl does with one stage. */
GlslangResult compile_road_glslang(const ComputeRunner::Shader& text, std::vector<std::uint32_t>& words)
{
	static GlslangProcess process;
	GlslangResult result;
	const EShMessages messages = EShMessages(EShMsgSpvRules);
	const EShLanguage stage = get_glslang_stage(text.type);
	glslang::TShader shader(stage);
	const char* strings[] = { text.glsl.c_str() };
	shader.setStrings(strings, 1);
	shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientOpenGL, 100);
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
	glslang::GlslangToSpv(*program.getIntermediate(stage), words);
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
GlslangResult compile_road_glslang(const ComputeRunner::Shader& text, std::vector<std::uint32_t>& words)
{
	return compile_glslang_spirv({ find_kind_of_shader(text.type).suffix, text.glsl }, words);
}

ToolResult validate_road_spirv(const std::vector<std::uint32_t>& words)
{
	return run_spirv_val(words, "spv1.5");
}
#endif

/** glslang makes SPIR-V of version 330 and later only.  Our GLSL asks for
less where a stage needs nothing newer, and 330 reads the same text alike. */
void raise_version_for_spirv(std::string& glsl)
{
	static const std::string directive = "#version ";
	std::string::size_type at = glsl.find(directive);
	if(at==std::string::npos)
		return;
	at += directive.size();
	std::string::size_type end = glsl.find_first_not_of("0123456789", at);
	if(std::stoi(glsl.substr(at, end-at))<330)
		glsl.replace(at, end-at, "330");
}

/** glslang's SPIR-V of each stage's GLSL text, a module per stage, run. */
void run_glslang_road(RoadRun& run, const std::vector<ComputeRunner::Shader>& texts, const std::vector<std::uint32_t>& buffer,
	const Draw& draw, const char* whose)
{
	run.shaders = texts;
	for(ComputeRunner::Shader& s: run.shaders)
	{
		raise_version_for_spirv(s.glsl);
		GlslangResult status = compile_road_glslang(s, s.spirv);
		if(status.status!=0)
		{
			run.error = std::string("glslang refused ")+whose+": "+status.log;
			return;
		}
	}
	run_road(run, buffer, draw);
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
	const std::vector<Road>& roads, RoadRun (&runs)[N_ROADS], const Draw& draw)
{
	if(contains_road(roads, SOURCE))
		run_glslang_road(runs[SOURCE], get_source_shaders(module), buffer, draw, "the source");
	if(contains_road(roads, OUR_GLSL) || contains_road(roads, GLSLANG_SPIRV))
	{
		std::vector<ComputeRunner::Shader> glsl;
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
			runs[OUR_GLSL].shaders = glsl;
			if(contains_road(roads, OUR_GLSL))
				run_road(runs[OUR_GLSL], buffer, draw);
			if(contains_road(roads, GLSLANG_SPIRV))
				run_glslang_road(runs[GLSLANG_SPIRV], glsl, buffer, draw, "our GLSL");
		}
	}
	for(Road r: { OUR_SPIRV, UNOPTIMISED_SPIRV })
	{
		if(!contains_road(roads, r))
			continue;
		try
		{
			runs[r].shaders = compile_road_spirv(module, r==OUR_SPIRV);
		}
		catch(const std::exception& e)
		{
			runs[r].error = std::string("our compiler refused it: ")+e.what();
			continue;
		}
		ToolResult check = validate_road_spirv(runs[r].shaders.front().spirv);
		if(check.status!=0)
			runs[r].error = "spirv-val refused it: "+check.output;
		else
			run_road(runs[r], buffer, draw);
	}
}

} // namespace QorTest
