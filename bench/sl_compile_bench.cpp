// The whole shader compiler against glslang, in one process, warm, the sides
// alternating; medians over the rounds.  Ours is set_source, compile in SPIRV
// mode and the combined SPIR-V module.  Two peers:
// - the same job: glslang compiles each stage of our PROGRAM GLSL for the
//   latest OpenGL, unoptimised and with every import inlined, to SPIR-V
//   (parse, link, GlslangToSpv), and SPIRV-Tools' optimiser runs its
//   performance passes (spirv-opt -O) on each stage.  The text is prepared
//   outside the timing: the built-in PI declared, the hashed constant ids
//   renumbered from 0.
// - for information, the old one: glslang parses, links and translates the
//   GLSL our optimiser already wrote, which leaves all the work of optimising
//   to us.
// Prints ours / peer per module (the built-in modules, the coverage module and
// a synthetic one), their geometric means, the synthetic module at growing
// sizes with the growth per doubling, and the cost of a cold first compile.
// With "glsl", ours is set_source, compile in PROGRAM mode and the GLSL of
// every stage, and the old peer alone stops after the link.
//   sl_compile_bench [ROUNDS] [glsl]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>
#include "core/format.h"
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "wall_timing.h"

using namespace Qor::GL;
using QorBench::median;
using QorBench::seconds;

namespace {

using StageTexts = std::vector<std::pair<EShLanguage, std::string>>;

struct Module
{
	std::string name;
	std::string text;
	/** Our optimised GLSL, for the old peer. */
	StageTexts stages;
	/** Our unoptimised GLSL, for the peer doing the same job. */
	StageTexts raw_stages;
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
		modules.push_back({ name, (name=="cooktorrance" ? "import common;\n" : "")+read_file(dir+"/"+file), {}, {} });
	}
	std::sort(modules.begin(), modules.end(), [](const Module& a, const Module& b){ return a.name<b.name; });
	return modules;
}

/** n functions with uniforms and loops, half called from a vertex and half
from a fragment stage. */
std::string make_synthetic_module(unsigned n)
{
	std::string text = "uniform Params\n{\n  mat4 transform;\n  vec4 factors[16];\n};\n";
	for(unsigned i=0; i<n; ++i)
		text += Qor::format("float f%d(float x, vec4 v)\n{\n  float s = x;\n  for(int i=0; i<4; ++i)\n    s += dot(v, factors[(i+%d)%%16])*%d.5;\n  return s>1.0 ? sqrt(s) : s*s+%d.0;\n}\n", i, i, i%7, i%3);
	text += "#pragma QOR stage(vertex)\nlayout(location=0) in vec4 position;\nout float value;\nvoid main()\n{\n  float v = 0.0;\n";
	for(unsigned i=0; i<n/2; ++i)
		text += Qor::format("  v += f%d(v, position);\n", i);
	text += "  value = v;\n  gl_Position = transform*position;\n}\n";
	text += "#pragma QOR stage(fragment)\nlayout(location=0) out vec4 color;\nvoid main()\n{\n  float v = value;\n";
	for(unsigned i=n/2; i<n; ++i)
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

/** The GLSL of each stage with an entry point: optimised and specialised to
the defaults for the old peer, or unoptimised with the specialisation
constants kept, as in our SPIR-V, for the peer doing the same job. */
StageTexts get_program_stages(const Module& module, bool optimize)
{
	SL::Compiler compiler(SL::Features::latest(OPENGL));
	compiler.set_source(module.text, module.name);
	SL::CompilerTestPeer::set_run_optimizer(compiler, optimize);
	if(optimize)
		compiler.specialize({});
	else
		SL::CompilerTestPeer::set_keep_constant_ids(compiler, true);
	compiler.compile(SL::Compiler::PROGRAM);
	StageTexts stages;
	for(SL::Stage::Type type: compiler.get_stages())
	{
		std::string glsl = compiler.get_stage_glsl(type);
		// Library stages without an entry point of their own are no program.
		if(glsl.find("void main()")!=std::string::npos)
			stages.emplace_back(get_language(type), glsl);
	}
	return stages;
}

/** Our GLSL made acceptable to glslang for a SPIR-V target: PI is built into
our compiler alone, and glslang limits constant ids to a small range. */
std::string prepare_for_spirv(std::string glsl, std::map<std::string, unsigned>& constant_ids)
{
	static const std::regex constant_id("constant_id *= *([0-9]+)");
	std::string renumbered;
	auto last = glsl.cbegin();
	for(std::sregex_iterator i(glsl.begin(), glsl.end(), constant_id), end; i!=end; ++i)
	{
		auto id = constant_ids.emplace((*i)[1].str(), constant_ids.size()).first->second;
		renumbered.append(last, (*i)[0].first);
		renumbered += "constant_id = "+std::to_string(id);
		last = (*i)[0].second;
	}
	renumbered.append(last, glsl.cend());

	static const std::regex uses_pi("\\bPI\\b");
	if(std::regex_search(renumbered, uses_pi) && renumbered.find("float PI =")==std::string::npos)
	{
		// After the directives at the top: #extension lines must come first.
		std::size_t pos = 0;
		while(renumbered.compare(pos, 1, "#")==0)
			pos = renumbered.find('\n', pos)+1;
		renumbered.insert(pos, "const float PI = 3.1415926535;\n");
	}
	return renumbered;
}

/** The GLSL of each stage with an entry point, which glslang is given. */
void prepare_stages(Module& module)
{
	module.stages = get_program_stages(module, true);
	std::map<std::string, unsigned> constant_ids;
	for(auto& s: get_program_stages(module, false))
		module.raw_stages.emplace_back(s.first, prepare_for_spirv(s.second, constant_ids));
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

// The bindings of the targets reach 96 texture units.
const TBuiltInResource& get_resources()
{
	static TBuiltInResource resources = []{
		TBuiltInResource r = *GetDefaultResources();
		r.maxCombinedTextureImageUnits = 96;
		return r;
	}();
	return resources;
}

/** The SPIR-V version of ours, which the peer targets too. */
unsigned spirv_minor_version = 0;

/** glslang's part of the peer: the unoptimised stages to SPIR-V for OpenGL;
empty where glslang refuses them. */
std::vector<std::vector<unsigned>> glslang_to_spirv(const StageTexts& stages)
{
	const EShMessages messages = EShMessages(EShMsgSpvRules);
	std::vector<std::unique_ptr<glslang::TShader>> shaders;
	glslang::TProgram program;
	for(const auto& s: stages)
	{
		shaders.emplace_back(new glslang::TShader(s.first));
		glslang::TShader& shader = *shaders.back();
		const char* strings[] = { s.second.c_str() };
		shader.setStrings(strings, 1);
		shader.setEnvInput(glslang::EShSourceGlsl, s.first, glslang::EShClientOpenGL, 100);
		shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
		shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetLanguageVersion((1<<16)|(spirv_minor_version<<8)));
		shader.setAutoMapLocations(true);
		shader.setAutoMapBindings(true);
		if(!shader.parse(&get_resources(), 100, false, messages))
			return {};
		program.addShader(&shader);
	}
	if(!program.link(messages) || !program.mapIO())
		return {};
	std::vector<std::vector<unsigned>> spirv;
	for(const auto& s: stages)
	{
		spirv.emplace_back();
		glslang::GlslangToSpv(*program.getIntermediate(s.first), spirv.back());
	}
	return spirv;
}

spv_target_env get_target_env()
{
	switch(spirv_minor_version)
	{
	case 0: return SPV_ENV_UNIVERSAL_1_0;
	case 1: return SPV_ENV_UNIVERSAL_1_1;
	case 2: return SPV_ENV_UNIVERSAL_1_2;
	case 3: return SPV_ENV_UNIVERSAL_1_3;
	case 4: return SPV_ENV_UNIVERSAL_1_4;
	default: return SPV_ENV_UNIVERSAL_1_5;
	}
}

/** SPIRV-Tools' part of the peer: spirv-opt -O on each stage, with an
optimiser of its own (a reused one returns its input unchanged). */
std::size_t optimize_spirv(const std::vector<std::vector<unsigned>>& stages)
{
	std::size_t words = 0;
	for(const auto& in: stages)
	{
		spvtools::Optimizer optimizer(get_target_env());
		optimizer.RegisterPerformancePasses();
		std::vector<std::uint32_t> out;
		if(!optimizer.Run(in.data(), in.size(), &out))
			return 0;
		words += out.size();
	}
	return words;
}

/** The peer doing our job: glslang to SPIR-V, then spirv-opt -O. */
std::size_t compile_peer(const Module& module)
{
	std::vector<std::vector<unsigned>> spirv = glslang_to_spirv(module.raw_stages);
	return spirv.empty() ? 0 : optimize_spirv(spirv);
}

/** The old peer: our optimised stages parsed and linked by glslang. */
bool compile_theirs(const Module& module)
{
	const TBuiltInResource& resources = get_resources();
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


/** A geometric mean of ratios. */
class GeometricMean
{
private:
	double log_sum = 0;
	unsigned n = 0;

public:
	void add(double ratio) { log_sum += std::log(ratio); ++n; }
	unsigned count() const { return n; }
	double get() const { return std::exp(log_sum/n); }
};

/** The synthetic module at growing sizes: ours, and the peer's two parts
each alone, with the growth of each per doubling of the size. */
void report_growth(unsigned rounds)
{
	std::printf("\nsynthetic module by size (medians, ms)\n%6s %10s %10s %10s\n", "N", "ours", "glslang", "spirv-opt");
	double previous[3] = { 0, 0, 0 };
	GeometricMean growth[3];
	for(unsigned size: { 60U, 120U, 240U, 480U })
	{
		Module module = { "synthetic", make_synthetic_module(size), {}, {} };
		prepare_stages(module);
		std::vector<std::vector<unsigned>> spirv = glslang_to_spirv(module.raw_stages);
		if(spirv.empty() || !optimize_spirv(spirv))
		{
			std::printf("%6u the peer refuses the module\n", size);
			return;
		}
		std::vector<double> times[3];
		for(unsigned i=0; i<rounds; ++i)
		{
			times[0].push_back(seconds([&]{ compile_ours(module); }));
			times[1].push_back(seconds([&]{ glslang_to_spirv(module.raw_stages); }));
			times[2].push_back(seconds([&]{ optimize_spirv(spirv); }));
		}
		std::printf("%6u", size);
		for(unsigned j=0; j<3; ++j)
		{
			double t = median(times[j]);
			std::printf(" %10.3f", t*1e3);
			if(previous[j])
				growth[j].add(t/previous[j]);
			previous[j] = t;
		}
		std::printf("\n");
	}
	std::printf("%6s %10.2f %10.2f %10.2f\n", "x2", growth[0].get(), growth[1].get(), growth[2].get());
}

} // namespace

int main(int argc, char** argv)
{
	// Either argument may be left out: "sl_compile_bench glsl" is 11 rounds.
	unsigned rounds = 11;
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
	modules.push_back({ "coverage", read_file(QOR_SOURCE_DIR "/tests/gl/sl/data/coverage.glsl"), {}, {} });
	modules.push_back({ "synthetic", make_synthetic_module(120), {}, {} });

	// The first compile parses and resolves the built-in declarations.
	Module cold = modules.front();
	double cold_time = seconds([&]{ compile_ours(cold); });
	glslang::InitializeProcess();
	{
		SL::Compiler compiler(SL::Features::latest(OPENGL));
		compiler.set_source(cold.text, cold.name);
		compiler.compile(SL::Compiler::SPIRV);
		spirv_minor_version = (compiler.get_combined_spirv().at(1)>>8)&0xFF;
	}

	// The peer doing the same job is left out of the GLSL road.
	bool with_peer = !glsl_road;
	std::printf("%-28s %10s %10s %10s %10s %10s\n", "module (ms)", "ours", "peer", "ours/peer", "old peer", "ours/old");
	GeometricMean peer_ratios, old_ratios;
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
		bool peer = with_peer && compile_peer(module);
		if(with_peer && !peer)
			std::printf("%-28s the peer refuses our unoptimised output\n", module.name.c_str());
		std::vector<double> ours_times, peer_times, old_times;
		for(unsigned i=0; i<rounds; ++i)
		{
			ours_times.push_back(seconds([&]{ compile_ours(module); }));
			if(peer)
				peer_times.push_back(seconds([&]{ compile_peer(module); }));
			old_times.push_back(seconds([&]{ compile_theirs(module); }));
		}
		double ours = median(ours_times);
		double old = median(old_times);
		std::printf("%-28s %10.3f", module.name.c_str(), ours*1e3);
		if(peer)
		{
			double p = median(peer_times);
			std::printf(" %10.3f %10.2f", p*1e3, ours/p);
			peer_ratios.add(ours/p);
		}
		else
			std::printf(" %10s %10s", "-", "-");
		std::printf(" %10.3f %10.2f\n", old*1e3, ours/old);
		old_ratios.add(ours/old);
	}
	if(peer_ratios.count())
		std::printf("geometric mean of ours/peer over %u modules: %.2f\n", peer_ratios.count(), peer_ratios.get());
	if(old_ratios.count())
		std::printf("geometric mean of ours/old peer over %u modules: %.2f\n", old_ratios.count(), old_ratios.get());
	std::printf("cold first compile (%s): %.3f ms\n", modules.front().name.c_str(), cold_time*1e3);
	if(with_peer)
		report_growth(rounds);
	glslang::FinalizeProcess();
	return 0;
}
