// Every module the suite compiles, compiled with the compiler's shortcuts and
// in its reference mode, which runs the plain resolve and optimise loops: the
// output and the report must be the same byte for byte, and every answer of
// the walks of definitions kept between runs the same as a fresh walk's.  The
// shader corpus is sampled unless QOR_SL_DIFF_FULL is set.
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
#include "tests/gl/sl/random_module.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::list_files;
using QorTest::read_file;
namespace fs = std::filesystem;

namespace {

bool is_failure(const std::string& result)
{
	return !result.compare(0, 8, "failed: ");
}

/** True when the module compiled for some target. */
bool expect_same(const std::string& name, const std::string& text, DataFile::Collection* collection = nullptr)
{
	bool compiled = false;
	for(const QorTest::DiffTarget& target: QorTest::get_diff_targets())
	{
		std::string results[2];
		CompilerTestPeer::ShortcutCounts counts;
		for(int reference=0; reference<2; ++reference)
			results[reference] = QorTest::compile_for_diff(text, name, target, reference, collection, reference ? nullptr : &counts);
		EXPECT_EQ(results[0], results[1]) << name << " for " << target.name;
		EXPECT_EQ(0U, counts.walk_disagreements) << name << " for " << target.name;
		compiled |= !is_failure(results[0]);
	}
	return compiled;
}

TEST(ShortcutsMatchReference, ReferenceTakesNoShortcut)
{
	/* A call to inline and a value to carry into another statement make the
	optimiser go round twice with scoped resolves; the reference must not
	take a shortcut that the fast compile takes on the same module. */
	const char* text = "#pragma QOR stage(fragment)\nuniform float u;\nlayout(location=0) out vec4 c;\n"
		"float twice(float a) { return a*2.0; }\n"
		"void main() { float y = u+1.0; float z = twice(y); c = vec4(z, y, 0.0, 1.0); }\n";
	for(const QorTest::DiffTarget& target: QorTest::get_diff_targets())
	{
		SCOPED_TRACE(target.name);
		CompilerTestPeer::ShortcutCounts counts[2];
		for(int reference=0; reference<2; ++reference)
			ASSERT_FALSE(is_failure(QorTest::compile_for_diff(text, "main.glsl", target, reference, nullptr, &counts[reference])));
		const struct
		{
			const char* name;
			unsigned CompilerTestPeer::ShortcutCounts::*count;
		} rows[] =
		{
			{ "scoped resolves", &CompilerTestPeer::ShortcutCounts::scoped_resolves },
			{ "settled statements", &CompilerTestPeer::ShortcutCounts::settled_statement_resolves },
			{ "body record reuses", &CompilerTestPeer::ShortcutCounts::body_record_reuses },
			{ "function index reuses", &CompilerTestPeer::ShortcutCounts::function_index_reuses }
		};
		for(const auto& row: rows)
		{
			EXPECT_NE(0U, counts[0].*row.count) << row.name;
			EXPECT_EQ(0U, counts[1].*row.count) << row.name;
		}
	}
}

TEST(ShortcutsMatchReference, ShadowedGlobalLeavesNoConstantCondition)
{
	/* The local in the branch clashes with a global until the global is
	removed as unused; only then may the branch be spliced into the body,
	so a body blocked by the name must not be taken as finished. */
	std::string text = read_file(QOR_SOURCE_DIR "/tests/gl/sl/corpus/shadowed_global_condition.glsl");
	for(const QorTest::DiffTarget& target: QorTest::get_diff_targets())
		if(target.mode!=Compiler::SPIRV)
			for(int reference=0; reference<2; ++reference)
			{
				std::string result = QorTest::compile_for_diff(text, "shadowed_global_condition.glsl", target, reference);
				EXPECT_FALSE(is_failure(result)) << result;
				EXPECT_EQ(std::string::npos, result.find("if(true)")) << target.name << ", reference " << reference << "\n" << result;
			}
}

TEST(ShortcutsMatchReference, ShortCallerOfHelperThatStopsDiscarding)
{
	/* The helper's discard goes in the second round, once the call in its
	condition is inlined and folded.  The call is then no exit of the
	callers: a short caller, walked whole, must drop its walk as a long one
	does, or its store before the call stays as if read. */
	std::string helper = "#pragma QOR stage(fragment)\nuniform float u;\nlayout(location=0) out vec4 c;\n"
		"bool never() { return false; }\n"
		"void twice(inout float x) { x = x*2.0; if(never()) discard; }\n";
	std::string long_body;
	for(int i=0; i<40; ++i)
		long_body += " y += u*"+std::to_string(i)+".0;";
	for(const std::string& body: { std::string(" float y = u;"), " float y = u;"+long_body })
		EXPECT_TRUE(expect_same("short_caller", helper+"void main() { c = vec4(1.0);"+body+" twice(y); c = vec4(y); }\n"));
}

TEST(ShortcutsMatchReference, CallerRenamedForOneCopyKeepsNoOldNames)
{
	/* The first copy reads the uniform k, so the caller's own k in the
	branch becomes k_1; the second copy's k_1 must then be renamed, which
	names kept from before the caller's renaming would not show. */
	const char* text = "#pragma QOR stage(fragment)\nuniform float u;\nuniform float k;\nlayout(location=0) out vec4 c;\n"
		"float scaled() { return k*2.0; }\n"
		"float cubed(float a) { float k_1 = a*a; k_1 *= a; return k_1; }\n"
		"void main() { c = vec4(0.0); if(u>0.5) { float k = u*3.0; k += u; c.x = k; k *= u; c.y = k; }"
		" float a = scaled(); float b = cubed(a); c.z = b; }\n";
	EXPECT_TRUE(expect_same("renamed_caller", text));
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
	unsigned compiled = 0;
	for(const fs::path& file: list_files(QOR_SOURCE_DIR "/tests/gl/sl", { ".cpp" }))
		// Its arrays of a billion elements are sized, never compiled.
		if(file.filename()!="memory_requirements_test.cpp")
		for(const std::string& module: QorTest::extract_modules(read_file(file)))
			if(seen.insert(module).second)
				compiled += expect_same(file.filename().string(), module);
	EXPECT_GT(seen.size(), 100U);
	/* Most are meant to compile (202 of 281 did when this was written): a
	module that fails alike in both modes, say for want of an import the
	test gave it, compares nothing. */
	EXPECT_GE(compiled*10, seen.size()*6) << compiled << " of " << seen.size() << " compiled";
}

TEST(ShortcutsMatchReference, ModulesAreReadFromCxxLiterals)
{
	const struct
	{
		const char* cpp;
		std::vector<std::string> modules;
	} rows[] =
	{
		// A quote in a character literal after an escape of more than one character.
		{ "char c[] = {'\\x41','\"'}; const char* m = \"void main() { }\";", { "void main() { }" } },
		{ "char c[] = {'\\000','\"'}; const char* m = \"void main() { }\";", { "void main() { }" } },
		{ "f('\\'', \"void main() {\"\n  \" }\");", { "void main() { }" } },
		{ "const char* m = \"void main() { c = \\x41\\102\\0123; }\";", { "void main() { c = AB\n3; }" } },
		{ "const char* m = R\"x(void main() { \"\\n\" })x\"; // main()", { "void main() { \"\\n\" }" } },
		{ "const char* m = \"#pragma QOR stage(vertex)\\n\"; const char* n = \"int x;\";", { "#pragma QOR stage(vertex)\n" } }
	};
	for(const auto& row: rows)
		EXPECT_EQ(row.modules, QorTest::extract_modules(row.cpp)) << row.cpp;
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

TEST(ShortcutsMatchReference, RandomModules)
{
	// The first seeds of the random suite, compute modules and then those of
	// the stage shapes: helpers that discard or emit, and loops around them,
	// reach the walks of their callers.
	for(std::uint32_t seed=1; seed<=80; ++seed)
		expect_same("random module "+std::to_string(seed), QorTest::make_random_module(seed, QorTest::every_compute_shape()));
	for(std::uint32_t seed=121; seed<=160; ++seed)
		expect_same("random module "+std::to_string(seed), QorTest::make_random_module(seed, QorTest::every_shape()));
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
