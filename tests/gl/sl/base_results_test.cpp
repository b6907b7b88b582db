// The compiler's output for the modules we ship and for the corpus, against
// the results committed under tests/gl/sl/base: the GLSL of MODULE and
// PROGRAM compiles for GL 3.3, GL 4.5 and ES 3.0 and the disassembled SPIR-V,
// or the report of a compile the target refuses.  --update rewrites them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/module_files.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
namespace fs = std::filesystem;

namespace {

bool update_results = false;

const char update_command[] = "scripts/update-sl-base-results";

struct ResultTarget
{
	const char* name;
	Compiler::Mode mode;
	Features features;
};

const std::vector<ResultTarget>& get_result_targets()
{
	static const std::vector<ResultTarget> targets =
	{
		{ "module-gl33", Compiler::MODULE, Features::from_api_version(OPENGL, Version(3, 3)) },
		{ "module-gl45", Compiler::MODULE, Features::from_api_version(OPENGL, Version(4, 5)) },
		{ "module-es30", Compiler::MODULE, Features::from_api_version(OPENGL_ES, Version(3, 0)) },
		{ "program-gl33", Compiler::PROGRAM, Features::from_api_version(OPENGL, Version(3, 3)) },
		{ "program-gl45", Compiler::PROGRAM, Features::from_api_version(OPENGL, Version(4, 5)) },
		{ "program-es30", Compiler::PROGRAM, Features::from_api_version(OPENGL_ES, Version(3, 0)) },
		{ "spirv", Compiler::SPIRV, Features::latest(OPENGL) }
	};
	return targets;
}

/** One module to compile: the folder of its results and its text, with the
collection its imports come from (the built-in files when null). */
struct ResultModule
{
	std::string group;
	std::string name;
	std::string source_name;
	std::string text;
	DataFile::Collection* collection;
};

std::vector<ResultModule> list_result_modules(QorTest::ModuleFolders& demo, QorTest::ModuleFolders& framework)
{
	std::vector<ResultModule> modules;
	// Every file of gl/builtin but the declarations, so that a new module has results too.
	for(const fs::path& file: QorTest::list_files(QOR_SOURCE_DIR "/gl/builtin", { ".glsl" }))
	{
		std::string name = file.stem().string();
		if(name!="_builtin")
			modules.push_back({ "builtin", name, QorTest::get_source_name(name), QorTest::get_compiled_text(name), nullptr });
	}
	const struct
	{
		const char* group;
		const char* dir;
		DataFile::Collection* collection;
	} folders[] =
	{
		{ "demoscene", QOR_SOURCE_DIR "/demoscene/builtin", &framework.get_collection() },
		{ "demo", QOR_SOURCE_DIR "/demo/data", &demo.get_collection() },
		{ "corpus", QOR_SOURCE_DIR "/tests/gl/sl/corpus", nullptr }
	};
	for(const auto& f: folders)
		for(const fs::path& file: QorTest::list_files(f.dir, { ".glsl" }))
			modules.push_back({ f.group, file.stem().string(), file.filename().string(), QorTest::read_file(file), f.collection });
	return modules;
}

void append_bindings(std::string& out, const char* what, const std::map<std::string, std::int32_t>& bindings)
{
	for(const auto& b: bindings)
		out += "// "+std::string(what)+" "+b.first+" = "+std::to_string(b.second)+"\n";
}

/** The extension of the result file (".glsl", ".spvasm", or ".err" for a
refused compile) and its text. */
std::pair<std::string, std::string> compile_result(const ResultModule& module, const ResultTarget& target)
{
	Compiler compiler(target.features);
	IO::Memory io(module.text.data(), module.text.size());
	try
	{
		if(module.collection)
			compiler.load_source(io, module.collection, module.source_name);
		else
			compiler.set_source(module.text, module.source_name);
		// As a program build does, also without values.
		if(target.mode==Compiler::PROGRAM)
			compiler.specialize({});
		compiler.compile(target.mode);
	}
	catch(const invalid_shader_source& e)
	{
		return { ".err", e.what()+std::string("\n") };
	}
	if(target.mode==Compiler::SPIRV)
		return { ".spvasm", run_spirv_dis(compiler.get_combined_spirv()) };
	// Targets without binding qualifiers get these from the program.
	std::string text = compiler.get_combined_glsl();
	append_bindings(text, "texture binding", compiler.get_texture_bindings());
	append_bindings(text, "uniform block binding", compiler.get_uniform_block_bindings());
	return { ".glsl", text };
}

/** diff -u of the committed file against the text, at most 40 lines. */
std::string diff_against(const fs::path& committed, const std::string& text)
{
	std::string label = fs::relative(committed, QOR_SOURCE_DIR).string();
	char path[] = "/tmp/qor_sl_base_XXXXXX";
	int fd = mkstemp(path);
	if(fd<0)
		return "(mkstemp failed)";
	close(fd);
	std::ofstream(path, std::ios::binary) << text;
	std::string command = "diff -u --label '"+label+"' --label output '"+
		(fs::exists(committed) ? committed.string() : std::string("/dev/null"))+"' '"+path+"' | head -n 40";
	std::string out;
	if(FILE* pipe = popen(command.c_str(), "r"))
	{
		char buffer[4096];
		while(std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
			out.append(buffer, n);
		pclose(pipe);
	}
	unlink(path);
	return out;
}

TEST(BaseResults, MatchTheCommittedFiles)
{
	const fs::path base = QOR_SOURCE_DIR "/tests/gl/sl/base";
	QorTest::ModuleFolders demo({ QOR_SOURCE_DIR "/demo/data" });
	QorTest::ModuleFolders framework({ QOR_SOURCE_DIR "/demoscene/builtin" });
	std::map<fs::path, std::string> results;
	for(const ResultModule& module: list_result_modules(demo, framework))
		for(const ResultTarget& target: get_result_targets())
		{
			std::pair<std::string, std::string> r = compile_result(module, target);
			results[base/module.group/(module.name+"."+target.name+r.first)] = r.second;
		}

	std::vector<fs::path> committed = QorTest::list_files(base, { ".glsl", ".spvasm", ".err" });
	if(update_results)
	{
		for(const fs::path& file: committed)
			if(!results.count(file))
				fs::remove(file);
		for(const auto& r: results)
		{
			fs::create_directories(r.first.parent_path());
			std::ofstream(r.first, std::ios::binary) << r.second;
		}
		return;
	}

	std::vector<std::string> problems;
	std::string first_diff;
	for(const auto& r: results)
	{
		bool missing = !fs::exists(r.first);
		if(!missing && QorTest::read_file(r.first)==r.second)
			continue;
		problems.push_back(fs::relative(r.first, base).string()+(missing ? " (missing)" : " (differs)"));
		if(first_diff.empty())
		{
			// A refusal that came or went shows against the other kind of result.
			fs::path shown = r.first;
			for(const char* ext: { ".glsl", ".spvasm", ".err" })
				if(missing && fs::exists(fs::path(r.first).replace_extension(ext)))
					shown.replace_extension(ext);
			first_diff = diff_against(shown, r.second);
			if(first_diff.empty())
				first_diff = "The output is the text of "+fs::relative(shown, QOR_SOURCE_DIR).string()+"\n";
		}
	}
	for(const fs::path& file: committed)
		if(!results.count(file))
			problems.push_back(fs::relative(file, base).string()+" (no such module or target)");

	if(!problems.empty())
	{
		std::string list;
		for(std::size_t i=0; i<problems.size() && i<10; ++i)
			list += "  "+problems[i]+"\n";
		ADD_FAILURE() << problems.size() << " of " << results.size() << " results in tests/gl/sl/base do not match:\n"
			<< list << (problems.size()>10 ? "  ...\n" : "") << first_diff
			<< "If the change is intended, regenerate them from the source folder with " << update_command
			<< " [BUILD_DIR] and review the difference.";
	}
}

} // namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	for(int i=1; i<argc; ++i)
	{
		if(std::string(argv[i])!="--update")
		{
			std::fprintf(stderr, "unknown argument %s; --update rewrites the results\n", argv[i]);
			return 2;
		}
		update_results = true;
	}
	return RUN_ALL_TESTS();
}
