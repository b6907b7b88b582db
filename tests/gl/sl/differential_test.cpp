// Every module the suite compiles, compiled with the compiler's shortcuts and
// in its reference mode, which runs the plain resolve and optimise loops: the
// output and the report must be the same byte for byte.  The shader corpus is
// sampled unless QOR_SL_DIFF_FULL is set.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/errors.h"
#include "tests/gl/sl/builtin_module_texts.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/differential.h"
#include "tests/gl/sl/module_files.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::list_files;
using QorTest::read_file;
namespace fs = std::filesystem;

namespace {

void expect_same(const std::string& name, const std::string& text, DataFile::Collection* collection = nullptr)
{
	for(const QorTest::DiffTarget& target: QorTest::get_diff_targets())
	{
		std::string results[2];
		for(int reference=0; reference<2; ++reference)
			results[reference] = QorTest::compile_for_diff(text, name, target, reference, collection);
		EXPECT_EQ(results[0], results[1]) << name << " for " << target.name;
	}
}

TEST(ShortcutsMatchReference, BuiltinAndCoverageModules)
{
	std::vector<std::string> names = QorTest::get_builtin_module_names();
	names.push_back("coverage");
	for(const std::string& name: names)
		expect_same(QorTest::get_source_name(name), QorTest::get_compiled_text(name));
}

TEST(ShortcutsMatchReference, CompilerTestModules)
{
	// The modules written into the compiler's tests, found in their sources.
	std::set<std::string> seen;
	for(const fs::path& file: list_files(QOR_SOURCE_DIR "/tests/gl/sl", { ".cpp" }))
		// Its arrays of a billion elements are sized, never compiled.
		if(file.filename()!="memory_requirements_test.cpp")
		for(const std::string& module: QorTest::extract_modules(read_file(file)))
			if(seen.insert(module).second)
				expect_same(file.filename().string(), module);
	EXPECT_GT(seen.size(), 100U);
}

TEST(ShortcutsMatchReference, DataAndCorpusModules)
{
	unsigned count = 0;
	for(const char* dir: { QOR_SOURCE_DIR "/tests/gl/sl/data", QOR_SOURCE_DIR "/tests/gl/sl/corpus" })
		for(const fs::path& file: list_files(dir, { ".glsl" }))
		{
			expect_same(file.filename().string(), read_file(file));
			++count;
		}
	EXPECT_GT(count, 40U);
}

TEST(ShortcutsMatchReference, DemoShaders)
{
	// Demo modules import each other beside the built-in ones.
	QorTest::ModuleFolders folders({ QOR_SOURCE_DIR "/demo/data" });
	std::vector<fs::path> shaders = list_files(QOR_SOURCE_DIR "/demo/data", { ".glsl" });
	ASSERT_FALSE(shaders.empty());
	for(const fs::path& file: shaders)
		expect_same(file.filename().string(), read_file(file), &folders.get_collection());
}

TEST(ShortcutsMatchReference, ShaderCorpus)
{
	std::vector<fs::path> files = list_files(QOR_SHADER_CORPUS, { ".vert", ".tesc", ".tese", ".geom", ".frag", ".comp" });
	if(files.empty())
		GTEST_SKIP() << "no shader corpus in " << QOR_SHADER_CORPUS;
	// A fixed sample keeps the time in bounds; the full run is asked for.
	const char* full = std::getenv("QOR_SL_DIFF_FULL");
	std::size_t step = (full && *full ? 1 : 20);
	for(std::size_t i=0; i<files.size(); i+=step)
	{
		std::string text = QorTest::get_corpus_stage_pragma(files[i].extension().string())+read_file(files[i]);
		expect_same(files[i].filename().string(), text);
	}
}


} // namespace
