// The shading-language parser against the reference compiler's parser, in one
// process, with medians of alternating runs.  Prints two ratios (ours divided
// by theirs):
// - reading the built-in declarations, which happens once per process, against
//   the reference's first parse after its tables were dropped, which builds
//   its built-in symbol tables;
// - the geometric mean over the corpus files both accept.
// The reference crashes on a few files (a block whose name is reused globally):
// each file is first tried by the reference in a child process, and one that
// kills the child is left out and named.
//   sl_parse_bench [CORPUS_DIR [MAX_FILES]]
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/resources/resources.h"
#include "gl/sl/builtins.h"
#include "gl/sl/module_cache.h"
#include "gl/sl/parser.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& f)
{
	Clock::time_point start = Clock::now();
	f();
	return std::chrono::duration<double>(Clock::now()-start).count();
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size()/2];
}

// Alternates the two, runs times each, and gives the ratio of the medians.
double ratio(unsigned runs, const std::function<void()>& ours, const std::function<void()>& theirs)
{
	std::vector<double> a, b;
	for(unsigned i = 0; i<runs; ++i)
	{
		a.push_back(seconds(ours));
		b.push_back(seconds(theirs));
	}
	return median(a)/median(b);
}

std::string read_file(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool reference_parse(const std::string& text, EShLanguage stage)
{
	glslang::TShader shader(stage);
	const char* strings = text.c_str();
	shader.setStrings(&strings, 1);
	return shader.parse(GetDefaultResources(), 110, false, EShMsgDefault);
}

// The reference prints its whole built-in text when a version's tables fail to build.
class Quiet
{
private:
	int saved[2];

public:
	Quiet()
	{
		std::fflush(stdout);
		std::fflush(stderr);
		int null = open("/dev/null", O_WRONLY);
		for(int fd = 1; fd<=2; ++fd)
		{
			saved[fd-1] = dup(fd);
			dup2(null, fd);
		}
		close(null);
	}

	~Quiet()
	{
		std::fflush(stdout);
		std::fflush(stderr);
		for(int fd = 1; fd<=2; ++fd)
		{
			dup2(saved[fd-1], fd);
			close(saved[fd-1]);
		}
	}
};

/** The file's #version line, or an empty string where it has none. */
std::string get_version_line(const std::string& text)
{
	for(std::size_t pos = 0; pos<text.size(); )
	{
		std::size_t end = std::min(text.find('\n', pos), text.size());
		std::size_t hash = text.find_first_not_of(" \t", pos);
		if(hash<end && text[hash]=='#')
		{
			std::size_t word = text.find_first_not_of(" \t", hash+1);
			if(word<end && text.compare(word, 7, "version")==0)
				return text.substr(pos, end-pos);
		}
		pos = end+1;
	}
	return std::string();
}

/** The reference builds its built-in tables once per version and stage, which
takes far longer than a parse: built here before a child is forked, they are
built once and not again in every child. */
void warm_reference(const std::string& text, EShLanguage stage, std::set<std::string>& warmed)
{
	std::string version = get_version_line(text);
	if(!warmed.insert(version+"/"+std::to_string(stage)).second)
		return;
	Quiet quiet;
	reference_parse(version+"\nvoid main() { }\n", stage);
}

enum class Verdict { ACCEPTED, REFUSED, CRASHED };

// The reference's verdict on a file, from a child process so that its crash is not ours.
Verdict reference_check(const std::string& text, EShLanguage stage)
{
	std::fflush(stdout);
	std::fflush(stderr);
	pid_t pid = fork();
	if(pid<0)
	{
		std::perror("fork");
		std::exit(1);
	}
	if(pid==0)
	{
		Quiet quiet;
		_exit(reference_parse(text, stage) ? 0 : 1);
	}
	int status = 0;
	while(waitpid(pid, &status, 0)<0)
		if(errno!=EINTR)
		{
			std::perror("waitpid");
			std::exit(1);
		}
	if(WIFEXITED(status))
		return WEXITSTATUS(status)==0 ? Verdict::ACCEPTED : Verdict::REFUSED;
	return Verdict::CRASHED;
}

bool our_parse(const std::string& text)
{
	try
	{
		Qor::GL::SL::ModuleCache cache(nullptr);
		cache.add_module(text, "bench.glsl");
		return true;
	}
	catch(const std::exception&)
	{
		return false;
	}
}

} // namespace

int main(int argc, char** argv)
{
	std::string corpus = argc>1 ? argv[1] : QOR_SHADER_CORPUS;
	unsigned max_files = argc>2 ? std::atoi(argv[2]) : 1000;

	glslang::InitializeProcess();
	Qor::GL::SL::get_builtins(Qor::GL::SL::Stage::SHARED);

	std::unique_ptr<Qor::IO::Seekable> io = Qor::GL::Resources::get_builtins().open("_builtin.glsl");
	std::string builtin_text;
	char buffer[4096];
	while(std::size_t len = io->read(buffer, sizeof(buffer)))
		builtin_text.append(buffer, len);
	// Each version is new to the reference, so each of its parses builds the
	// built-in tables of that version and stage.
	const unsigned versions[] = { 330, 400, 410, 420, 430, 440, 450, 460 };
	std::vector<double> ours, theirs;
	for(EShLanguage stage: { EShLangFragment, EShLangVertex })
	for(unsigned version: versions)
	{
		ours.push_back(seconds([&]{
			Qor::GL::SL::Module module;
			Qor::GL::SL::Parser parser(nullptr);
			parser.parse(module, builtin_text, "<builtin>", -1);
		}));
		std::string trivial = "#version "+std::to_string(version)+"\nvoid main() { }\n";
		bool accepted = true;
		theirs.push_back(seconds([&]{ accepted = reference_parse(trivial, stage); }));
		if(!accepted)
			std::fprintf(stderr, "the reference refused version %u\n", version);
	}
	double builtins = median(ours)/median(theirs);
	std::printf("%-50s %.3f (ours %.2f ms, theirs %.2f ms)\n", "built-in declarations / first reference parse", builtins,
		median(ours)*1e3, median(theirs)*1e3);

	const std::map<std::string, std::pair<EShLanguage, const char*>> stages = {
		{ ".vert", { EShLangVertex, "vertex" } }, { ".tesc", { EShLangTessControl, "tess_control" } },
		{ ".tese", { EShLangTessEvaluation, "tess_eval" } }, { ".geom", { EShLangGeometry, "geometry" } },
		{ ".frag", { EShLangFragment, "fragment" } }, { ".comp", { EShLangCompute, "compute" } } };
	std::vector<std::string> paths;
	if(std::filesystem::is_directory(corpus))
		for(const auto& entry: std::filesystem::recursive_directory_iterator(corpus))
			if(entry.is_regular_file() && stages.count(entry.path().extension()))
				paths.push_back(entry.path());
	std::sort(paths.begin(), paths.end());

	double log_sum = 0;
	unsigned n_files = 0;
	std::vector<std::string> crashed;
	std::set<std::string> warmed;
	for(const std::string& path: paths)
	{
		if(n_files>=max_files)
			break;
		const auto& stage = stages.at(std::filesystem::path(path).extension());
		std::string text = read_file(path);
		std::string ours_text = std::string("#pragma QOR stage(")+stage.second+")\n"+text;
		warm_reference(text, stage.first, warmed);
		Verdict verdict = reference_check(text, stage.first);
		if(verdict==Verdict::CRASHED)
			crashed.push_back(path);
		if(verdict!=Verdict::ACCEPTED || !our_parse(ours_text))
			continue;
		log_sum += std::log(ratio(5, [&]{ our_parse(ours_text); }, [&]{ reference_parse(text, stage.first); }));
		++n_files;
	}
	if(n_files)
		std::printf("%-50s %.3f (%u files)\n", "corpus files, geometric mean", std::exp(log_sum/n_files), n_files);
	else
		std::printf("no corpus files accepted by both below %s\n", corpus.c_str());
	if(!crashed.empty())
	{
		std::printf("the reference crashed on %zu files, left out:\n", crashed.size());
		for(const std::string& path: crashed)
			std::printf("  %s\n", path.c_str());
	}

	glslang::FinalizeProcess();
	return 0;
}
