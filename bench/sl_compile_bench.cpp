// The whole shader compiler against glslang, in one process, warm: A is
// set_source, compile in SPIRV mode and the combined SPIR-V module; B is
// glslang's TShader::parse of each stage that our PROGRAM compile wrote for
// the latest OpenGL, TProgram::link and GlslangToSpv of every linked stage.  Runs alternate A and B; prints the median A/B
// per module (the built-in modules, the coverage module and a large
// synthetic one), their geometric mean and the cost of a cold first compile.
// With "glsl", A is set_source, compile in PROGRAM mode and the GLSL of
// every stage, and B stops after the link.
//   sl_compile_bench [ROUNDS] [glsl]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include "core/format.h"
#include "gl/sl/compiler.h"
#include "wall_timing.h"

using namespace Qor::GL;
using QorBench::median;
using QorBench::seconds;

namespace {

struct Module
{
	std::string name;
	std::string text;
	std::vector<std::pair<EShLanguage, std::string>> stages;
};

std::string read_file(const std::string& path)
{
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

/** The built-in modules of gl/builtin, sorted by name. */
std::vector<Module> get_builtin_modules()
{
	std::vector<Module> modules;
	std::string dir = QOR_SOURCE_DIR "/gl/builtin";
	std::unique_ptr<DIR, int(*)(DIR*)> d(opendir(dir.c_str()), closedir);
	if(!d)
		return modules;
	while(dirent* e = readdir(d.get()))
	{
		std::string file = e->d_name;
		if(file.size()<6 || file.compare(file.size()-5, 5, ".glsl") || file=="_builtin.glsl")
			continue;
		std::string name = file.substr(0, file.size()-5);
		// Cook-Torrance lighting needs the vertex stage of common.
		modules.push_back({ name, (name=="cooktorrance" ? "import common;\n" : "")+read_file(dir+"/"+file), {} });
	}
	std::sort(modules.begin(), modules.end(), [](const Module& a, const Module& b){ return a.name<b.name; });
	return modules;
}

/** Many functions, uniforms and loops in a vertex and a fragment stage. */
std::string make_synthetic_module()
{
	std::string text = "uniform Params\n{\n  mat4 transform;\n  vec4 factors[16];\n};\n";
	for(unsigned i=0; i<120; ++i)
		text += Qor::format("float f%d(float x, vec4 v)\n{\n  float s = x;\n  for(int i=0; i<4; ++i)\n    s += dot(v, factors[(i+%d)%%16])*%d.5;\n  return s>1.0 ? sqrt(s) : s*s+%d.0;\n}\n", i, i, i%7, i%3);
	text += "#pragma QOR stage(vertex)\nlayout(location=0) in vec4 position;\nout float value;\nvoid main()\n{\n  float v = 0.0;\n";
	for(unsigned i=0; i<60; ++i)
		text += Qor::format("  v += f%d(v, position);\n", i);
	text += "  value = v;\n  gl_Position = transform*position;\n}\n";
	text += "#pragma QOR stage(fragment)\nlayout(location=0) out vec4 color;\nvoid main()\n{\n  float v = value;\n";
	for(unsigned i=60; i<120; ++i)
		text += Qor::format("  v += f%d(v, gl_FragCoord);\n", i);
	text += "  color = vec4(v);\n}\n";
	return text;
}

EShLanguage get_language(SL::Stage::Type type)
{
	switch(type)
	{
	case SL::Stage::TESS_CONTROL: return EShLangTessControl;
	case SL::Stage::TESS_EVAL: return EShLangTessEvaluation;
	case SL::Stage::GEOMETRY: return EShLangGeometry;
	case SL::Stage::FRAGMENT: return EShLangFragment;
	case SL::Stage::COMPUTE: return EShLangCompute;
	default: return EShLangVertex;
	}
}

/** The GLSL of each stage with an entry point, which glslang is given. */
void prepare_stages(Module& module)
{
	SL::Compiler compiler(SL::Features::latest(OPENGL));
	compiler.set_source(module.text, module.name);
	compiler.specialize({});
	compiler.compile(SL::Compiler::PROGRAM);
	for(SL::Stage::Type type: compiler.get_stages())
	{
		std::string glsl = compiler.get_stage_glsl(type);
		// Library stages without an entry point of their own are no program.
		if(glsl.find("void main()")!=std::string::npos)
			module.stages.emplace_back(get_language(type), glsl);
	}
}

bool glsl_road = false;

/** Ours: a module compiled to SPIR-V, or to the GLSL of every stage. */
std::size_t compile_ours(const Module& module)
{
	SL::Compiler compiler(SL::Features::latest(OPENGL));
	compiler.set_source(module.text, module.name);
	if(!glsl_road)
	{
		compiler.compile(SL::Compiler::SPIRV);
		return compiler.get_combined_spirv().size();
	}
	compiler.specialize({});
	compiler.compile(SL::Compiler::PROGRAM);
	std::size_t length = 0;
	for(SL::Stage::Type type: compiler.get_stages())
		length += compiler.get_stage_glsl(type).size();
	return length;
}

/** Theirs: the same stages parsed and linked by glslang. */
bool compile_theirs(const Module& module)
{
	// The bindings of the targets reach 96 texture units.
	static TBuiltInResource resources = []{
		TBuiltInResource r = *GetDefaultResources();
		r.maxCombinedTextureImageUnits = 96;
		return r;
	}();
	std::vector<std::unique_ptr<glslang::TShader>> shaders;
	glslang::TProgram program;
	for(const auto& s: module.stages)
	{
		shaders.emplace_back(new glslang::TShader(s.first));
		const char* strings[] = { s.second.c_str() };
		shaders.back()->setStrings(strings, 1);
		if(!shaders.back()->parse(&resources, 100, false, EShMsgDefault))
			return false;
		program.addShader(shaders.back().get());
	}
	if(!program.link(EShMsgDefault))
		return false;
	if(glsl_road)
		return true;
	std::size_t words = 0;
	for(const auto& s: module.stages)
	{
		std::vector<unsigned> spirv;
		glslang::GlslangToSpv(*program.getIntermediate(s.first), spirv);
		words += spirv.size();
	}
	return words>0;
}


}

int main(int argc, char** argv)
{
	// Either argument may be left out: "sl_compile_bench glsl" is 15 rounds.
	unsigned rounds = 15;
	for(int i=1; i<argc; ++i)
	{
		std::string arg = argv[i];
		if(arg=="glsl")
			glsl_road = true;
		else if(arg.find_first_not_of("0123456789")==std::string::npos && !arg.empty())
			rounds = std::max(1ul, std::stoul(arg));
		else
		{
			std::fprintf(stderr, "usage: sl_compile_bench [ROUNDS] [glsl]\n");
			return 2;
		}
	}
	std::vector<Module> modules = get_builtin_modules();
	modules.push_back({ "coverage", read_file(QOR_SOURCE_DIR "/tests/gl/sl/data/coverage.glsl"), {} });
	modules.push_back({ "synthetic", make_synthetic_module(), {} });

	// The first compile parses and resolves the built-in declarations.
	Module cold = modules.front();
	double cold_time = seconds([&]{ compile_ours(cold); });
	glslang::InitializeProcess();

	double log_sum = 0;
	unsigned n = 0;
	for(Module& module: modules)
	{
		prepare_stages(module);
		compile_ours(module);
		if(module.stages.empty())
			continue;
		if(!compile_theirs(module))
		{
			std::printf("%-28s glslang refuses our output\n", module.name.c_str());
			continue;
		}
		std::vector<double> a_times;
		std::vector<double> b_times;
		for(unsigned i=0; i<rounds; ++i)
		{
			a_times.push_back(seconds([&]{ compile_ours(module); }));
			b_times.push_back(seconds([&]{ compile_theirs(module); }));
		}
		double a = median(a_times);
		double b = median(b_times);
		std::printf("%-28s A %8.3f ms  B %8.3f ms  A/B %6.2f\n", module.name.c_str(), a*1e3, b*1e3, a/b);
		log_sum += std::log(a/b);
		++n;
	}
	glslang::FinalizeProcess();
	if(n)
		std::printf("geometric mean of A/B over %u modules: %.2f\n", n, std::exp(log_sum/n));
	std::printf("cold first compile (%s): %.3f ms\n", modules.front().name.c_str(), cold_time*1e3);
	return 0;
}
