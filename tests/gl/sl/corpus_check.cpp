// Parses every shader file below a directory, each in a child process with a
// time limit, with a stage pragma for its file extension in front.  A file
// must either parse or fail with source errors whose every line starts with
// "name:line: ", or with a missing import; anything else (another exception,
// a crash, a hang) is reported and makes the exit status 1.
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
#include "gl/sl/errors.h"
#include "gl/sl/module_cache.h"

using namespace Qor::GL::SL;

namespace {

const unsigned time_limit = 30;
const unsigned max_children = 4;

enum Outcome
{
	PARSED = 0,
	SOURCE_ERRORS = 10,
	BAD_ERROR_TEXT = 11,
	OTHER_EXCEPTION = 12,
};

bool lines_have_positions(const std::string& text)
{
	static const std::regex position("^[^:\n]+:[0-9]+: .*");
	std::size_t start = 0;
	while(start<=text.size())
	{
		std::size_t end = text.find('\n', start);
		if(end==std::string::npos)
			end = text.size();
		if(!std::regex_match(text.substr(start, end-start), position))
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
	try
	{
		ModuleCache cache(nullptr);
		cache.add_module(text, std::filesystem::path(path).filename());
		return PARSED;
	}
	catch(const invalid_shader_source& e)
	{
		if(lines_have_positions(e.what()))
			return SOURCE_ERRORS;
		std::fprintf(stderr, "%s: error text without positions:\n%s\n", path.c_str(), e.what());
		return BAD_ERROR_TEXT;
	}
	catch(const std::exception& e)
	{
		if(!std::strncmp(e.what(), "module ", 7) && std::strstr(e.what(), " not found"))
			return SOURCE_ERRORS;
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
		else if(WEXITSTATUS(status)!=PARSED && WEXITSTATUS(status)!=SOURCE_ERRORS)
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

	std::printf("%zu files: %u parsed, %u refused with source errors, %u failures\n",
		files.size(), counts[PARSED], counts[SOURCE_ERRORS], failures);
	return failures ? 1 : 0;
}
