// The resolvers' per-stage cost against glslang's parser over piglit's shader
// files: A is set_source, generation and a full resolve of every stage (which
// clones and resolves the built-in declarations), B glslang's TShader::parse
// of the same text, warm.  Prints A/B per file and their geometric mean.
//   sl_resolve_bench CORPUS_DIR   (scripts/fetch-shader-corpus prints one)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor::GL;
using Clock = std::chrono::steady_clock;

namespace {

struct StageKind
{
	const char* suffix;
	const char* name;
	EShLanguage language;
};

const StageKind kinds[] =
{
	{ ".vert", "vertex", EShLangVertex },
	{ ".tesc", "tess_control", EShLangTessControl },
	{ ".tese", "tess_eval", EShLangTessEvaluation },
	{ ".geom", "geometry", EShLangGeometry },
	{ ".frag", "fragment", EShLangFragment },
	{ ".comp", "compute", EShLangCompute }
};

void find_files(const std::string& dir, std::vector<std::string>& files)
{
	DIR* d = opendir(dir.c_str());
	if(!d)
		return;
	while(dirent* e = readdir(d))
	{
		std::string name = e->d_name;
		if(name=="." || name=="..")
			continue;
		std::string path = dir+"/"+name;
		if(e->d_type==DT_DIR)
			find_files(path, files);
		else
			files.push_back(path);
	}
	closedir(d);
}

const StageKind* get_kind(const std::string& path)
{
	for(const StageKind& k: kinds)
		if(path.size()>4 && path.compare(path.size()-5, 5, k.suffix)==0)
			return &k;
	return nullptr;
}

bool ours(const std::string& text)
{
	try
	{
		SL::Compiler compiler(SL::Features::latest(OPENGL));
		compiler.set_source(text, "<bench>");
		for(SL::Stage& stage: SL::CompilerTestPeer::get_module(compiler).stages)
		{
			SL::CompilerTestPeer::generate(compiler, stage);
			SL::CompilerTestPeer::resolve(compiler, stage, SL::Compiler::RESOLVE_ALL);
		}
		return true;
	}
	catch(const std::exception&)
	{
		return false;
	}
}

bool theirs(const std::string& text, EShLanguage language)
{
	glslang::TShader shader(language);
	const char* strings[] = { text.c_str() };
	shader.setStrings(strings, 1);
	return shader.parse(GetDefaultResources(), 110, false, EShMsgDefault);
}

/** Seconds per run, over runs that together take at least a tenth of a second. */
template<typename F>
double time_per_run(F f)
{
	unsigned runs = 0;
	auto start = Clock::now();
	std::chrono::duration<double> elapsed{};
	do
	{
		f();
		++runs;
		elapsed = Clock::now()-start;
	} while(elapsed.count()<0.1);
	return elapsed.count()/runs;
}

}

int main(int argc, char** argv)
{
	if(argc<2)
	{
		std::fprintf(stderr, "Usage: %s CORPUS_DIR [MAX_FILES]\n", argv[0]);
		return 1;
	}
	unsigned max_files = (argc>2 ? std::stoul(argv[2]) : 200);
	std::vector<std::string> files;
	find_files(argv[1], files);
	glslang::InitializeProcess();

	double log_sum = 0;
	unsigned n = 0;
	for(const std::string& path: files)
	{
		const StageKind* kind = get_kind(path);
		if(!kind || n>=max_files)
			continue;
		std::ifstream in(path);
		std::stringstream buffer;
		buffer << in.rdbuf();
		std::string glsl = buffer.str();
		// The dialect puts a stage's code after its stage pragma.
		std::string text = std::string("#pragma QOR stage(")+kind->name+")\n"+glsl;
		if(!ours(text) || !theirs(glsl, kind->language))
			continue;

		double a = time_per_run([&]{ ours(text); });
		double b = time_per_run([&]{ theirs(glsl, kind->language); });
		std::printf("%-70s %8.2f\n", path.c_str(), a/b);
		log_sum += std::log(a/b);
		++n;
	}
	glslang::FinalizeProcess();
	if(n)
		std::printf("geometric mean of A/B over %u files: %.2f\n", n, std::exp(log_sum/n));
	else
		std::printf("no file accepted by both\n");
	return 0;
}
