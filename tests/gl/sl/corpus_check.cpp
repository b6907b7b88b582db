// Parses every shader file below a directory, with a stage pragma for its file
// extension in front, and compiles every file that parses.  A file must either
// compile or fail with source errors whose every line starts with "name:line: "
// (the name is empty for the built-in declarations), or with a missing import;
// anything else (another exception, a crash, a hang) is reported and makes the
// exit status 1.
//   glsl_corpus_check DIRECTORY
// A few worker processes share the files, each checking one after another under
// a time limit per file; one that crashes or hangs is replaced by a new worker
// for the rest of its files, and the file it stopped on is checked again alone
// to tell whether it fails by itself.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "gl/sl/module_cache.h"

using namespace Qor::GL::SL;

namespace {

const unsigned time_limit = 30;
const unsigned max_children = 4;

enum Outcome
{
	COMPILED = 0,
	SOURCE_ERRORS = 10,
	BAD_ERROR_TEXT = 11,
	OTHER_EXCEPTION = 12,
	REJECTED = 13
};

bool lines_have_positions(const std::string& text, bool builtin_allowed)
{
	static const std::regex position("^[^:\n]+:[0-9]+: .*");
	static const std::regex any_position("^[^:\n]*:-?[0-9]+: .*");
	std::size_t start = 0;
	while(start<=text.size())
	{
		std::size_t end = text.find('\n', start);
		if(end==std::string::npos)
			end = text.size();
		if(!std::regex_match(text.substr(start, end-start), builtin_allowed ? any_position : position))
			return false;
		start = end+1;
	}
	return true;
}

int check_file(const std::string& path, const std::string& stage)
{
	std::ifstream file(path, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	text = "#pragma QOR stage("+stage+")\n"+text;
	bool parsed = false;
	try
	{
		Compiler compiler(Features::latest(Qor::GL::OPENGL));
		compiler.set_source(text, std::filesystem::path(path).filename());
		parsed = true;
		compiler.compile(Compiler::MODULE);
		return COMPILED;
	}
	catch(const invalid_shader_source& e)
	{
		if(lines_have_positions(e.what(), parsed))
			return (parsed ? REJECTED : SOURCE_ERRORS);
		std::fprintf(stderr, "%s: error text without positions:\n%s\n", path.c_str(), e.what());
		return BAD_ERROR_TEXT;
	}
	catch(const module_not_found& e)
	{
		if(!parsed && lines_have_positions(e.what(), false))
			return SOURCE_ERRORS;
		std::fprintf(stderr, "%s: missing module without its import's position: %s\n", path.c_str(), e.what());
		return BAD_ERROR_TEXT;
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "%s: unexpected exception: %s\n", path.c_str(), e.what());
		return OTHER_EXCEPTION;
	}
}

struct ShaderFile
{
	std::string path;
	std::string stage;
};

/** What a worker writes where its parent can read it after the worker is
gone. */
struct Shared
{
	/** Per file, its Outcome once checked, or NOT_CHECKED. */
	signed char* outcomes;
	/** Per worker, the file it is checking. */
	std::size_t* current;
};

const signed char NOT_CHECKED = -1;

/** Checks the files from first on, every step-th, until the end, and exits. */
[[noreturn]] void run_worker(const std::vector<ShaderFile>& files, std::size_t first, std::size_t step,
	Shared shared, unsigned slot)
{
	for(std::size_t i=first; i<files.size(); i+=step)
	{
		shared.current[slot] = i;
		alarm(time_limit);
		shared.outcomes[i] = check_file(files[i].path, files[i].stage);
	}
	alarm(0);
	std::fflush(stderr);
	_exit(0);
}

/** A file's check in a process of its own, for a file that failed in a
worker: the text of its failure alone, or null when it passes alone. */
const char* check_alone(const ShaderFile& file)
{
	std::fflush(stderr);
	pid_t pid = fork();
	if(pid<0)
		return "no process to check it alone";
	if(!pid)
	{
		alarm(time_limit);
		// Its messages were printed by the worker already.
		std::freopen("/dev/null", "w", stderr);
		_exit(check_file(file.path, file.stage));
	}
	int status;
	if(waitpid(pid, &status, 0)!=pid)
		return "no status of its check alone";
	if(WIFSIGNALED(status))
		return WTERMSIG(status)==SIGALRM ? "no result in time" : strsignal(WTERMSIG(status));
	int code = WEXITSTATUS(status);
	if(code==COMPILED || code==SOURCE_ERRORS || code==REJECTED)
		return nullptr;
	return "the same failure";
}

} // namespace

int main(int argc, char** argv)
{
	if(argc!=2)
	{
		std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
		return 2;
	}

	const std::map<std::string, std::string> stages = {
		{ ".vert", "vertex" }, { ".tesc", "tess_control" }, { ".tese", "tess_eval" },
		{ ".geom", "geometry" }, { ".frag", "fragment" }, { ".comp", "compute" } };
	std::vector<ShaderFile> files;
	for(const auto& entry: std::filesystem::recursive_directory_iterator(argv[1]))
	{
		auto i = stages.find(entry.path().extension());
		if(entry.is_regular_file() && i!=stages.end())
			files.push_back({ entry.path(), i->second });
	}
	if(files.empty())
	{
		std::fprintf(stderr, "no shader files below %s\n", argv[1]);
		return 1;
	}
	std::sort(files.begin(), files.end(), [](const ShaderFile& a, const ShaderFile& b){ return a.path<b.path; });

	// The workers inherit the built-in declarations instead of each reading them.
	get_builtins(Stage::SHARED);

	std::size_t map_size = files.size()+max_children*sizeof(std::size_t)+alignof(std::size_t);
	void* map = mmap(nullptr, map_size, PROT_READ|PROT_WRITE, MAP_SHARED|MAP_ANONYMOUS, -1, 0);
	if(map==MAP_FAILED)
	{
		std::perror("mmap");
		return 1;
	}
	Shared shared;
	shared.current = static_cast<std::size_t*>(map);
	shared.outcomes = reinterpret_cast<signed char*>(shared.current+max_children);
	std::fill(shared.outcomes, shared.outcomes+files.size(), NOT_CHECKED);

	// Worker slot k checks files k, k+max_children, ...; a replacement goes on
	// after the file its predecessor stopped on.
	std::map<pid_t, unsigned> running;
	auto start = [&](unsigned slot, std::size_t first) -> bool {
		if(first>=files.size())
			return true;
		std::fflush(stderr);
		pid_t pid = fork();
		if(pid<0)
		{
			std::perror("fork");
			return false;
		}
		if(!pid)
			run_worker(files, first, max_children, shared, slot);
		running[pid] = slot;
		return true;
	};
	for(unsigned k=0; k<max_children; ++k)
		if(!start(k, k))
			return 1;

	std::vector<std::size_t> failed;
	while(!running.empty())
	{
		int status;
		pid_t pid = wait(&status);
		if(pid<0)
		{
			std::perror("wait");
			return 1;
		}
		auto i = running.find(pid);
		if(i==running.end())
			continue;
		unsigned slot = i->second;
		running.erase(i);
		if(WIFEXITED(status) && WEXITSTATUS(status)==0)
			continue;

		std::size_t stopped = shared.current[slot];
		const ShaderFile& file = files[stopped];
		if(WIFSIGNALED(status))
		{
			int sig = WTERMSIG(status);
			std::fprintf(stderr, "%s: %s\n", file.path.c_str(), sig==SIGALRM ? "no result in time" : strsignal(sig));
		}
		else
			std::fprintf(stderr, "%s: the check exited with status %d\n", file.path.c_str(), WEXITSTATUS(status));
		shared.outcomes[stopped] = OTHER_EXCEPTION;
		if(!start(slot, stopped+max_children))
			return 1;
	}

	std::map<int, unsigned> counts;
	unsigned failures = 0;
	for(std::size_t i=0; i<files.size(); ++i)
	{
		int outcome = shared.outcomes[i];
		if(outcome==COMPILED || outcome==SOURCE_ERRORS || outcome==REJECTED)
		{
			++counts[outcome];
			continue;
		}
		++failures;
		if(outcome==NOT_CHECKED)
		{
			std::fprintf(stderr, "%s: not checked\n", files[i].path.c_str());
			continue;
		}
		const char* alone = check_alone(files[i]);
		std::fprintf(stderr, "%s: checked alone, %s\n", files[i].path.c_str(),
			alone ? alone : "it passes: it fails only after the files checked before it in the same process");
	}

	std::printf("%zu files: %u compiled, %u rejected by the checks, %u refused by the parser, %u failures\n",
		files.size(), counts[COMPILED], counts[REJECTED], counts[SOURCE_ERRORS], failures);
	return failures ? 1 : 0;
}
