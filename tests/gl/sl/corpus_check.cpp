// Parses every shader file below a directory, each in a child process with a
// time limit, with a stage pragma for its file extension in front, and
// compiles every file that parses.  A file must either compile or fail with
// source errors whose every line starts with "name:line: " (the name is empty
// for the built-in declarations), or with a missing import; anything else
// (another exception, a crash, a hang) is reported and makes the exit status 1.
//   glsl_corpus_check DIRECTORY
#include <sys/wait.h>
#include <unistd.h>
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
	std::vector<std::pair<std::string, std::string>> files;
	for(const auto& entry: std::filesystem::recursive_directory_iterator(argv[1]))
	{
		auto i = stages.find(entry.path().extension());
		if(entry.is_regular_file() && i!=stages.end())
			files.emplace_back(entry.path(), i->second);
	}
	if(files.empty())
	{
		std::fprintf(stderr, "no shader files below %s\n", argv[1]);
		return 1;
	}

	// The children inherit the built-in declarations instead of each reading them.
	get_builtins(Stage::SHARED);

	std::map<pid_t, std::string> running;
	std::map<int, unsigned> counts;
	unsigned failures = 0;
	auto reap = [&]{
		int status;
		pid_t pid = wait(&status);
		std::string path = running[pid];
		running.erase(pid);
		if(WIFSIGNALED(status))
		{
			int sig = WTERMSIG(status);
			std::fprintf(stderr, "%s: %s\n", path.c_str(), sig==SIGALRM ? "no result in time" : strsignal(sig));
			++failures;
		}
		else if(WEXITSTATUS(status)!=COMPILED && WEXITSTATUS(status)!=SOURCE_ERRORS && WEXITSTATUS(status)!=REJECTED)
			++failures;
		else
			++counts[WEXITSTATUS(status)];
	};

	for(const auto& f: files)
	{
		if(running.size()>=max_children)
			reap();
		std::fflush(stderr);
		pid_t pid = fork();
		if(pid<0)
		{
			std::perror("fork");
			return 1;
		}
		if(!pid)
		{
			alarm(time_limit);
			_exit(check_file(f.first, f.second));
		}
		running[pid] = f.first;
	}
	while(!running.empty())
		reap();

	std::printf("%zu files: %u compiled, %u rejected by the checks, %u refused by the parser, %u failures\n",
		files.size(), counts[COMPILED], counts[REJECTED], counts[SOURCE_ERRORS], failures);
	return failures ? 1 : 0;
}
