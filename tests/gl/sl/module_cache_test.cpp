// The module cache: source numbering, imports through a collection and their errors.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/io/file.h"
#include "datafile/collection.h"
#include "datafile/directory_source.h"
#include "gl/sl/module_cache.h"
#include "tests/gl/sl/tree_text.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

// A collection over a fresh directory holding the given module files.
class ModuleCacheTest: public testing::Test
{
protected:
	std::string dir;
	DataFile::DirectorySource source;
	DataFile::Collection collection;

	void SetUp() override
	{
		char pattern[] = "/tmp/qor-modules.XXXXXX";
		ASSERT_TRUE(mkdtemp(pattern));
		dir = pattern;
	}

	void TearDown() override
	{
		std::system(("rm -rf '"+dir+"'").c_str());
	}

	void write_files(const std::map<std::string, std::string>& files)
	{
		for(const auto& kvp: files)
			std::ofstream(dir+"/"+kvp.first) << kvp.second;
		source.add_directory(dir, false);
		collection.add_source(source);
	}

	static std::string error_of(ModuleCache& cache, const std::string& text)
	{
		try
		{
			cache.add_module(text, "main");
			return "(no error)";
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
	}
};

int first_source(const Module& module)
{
	return module.shared.content.body.back()->source;
}

} // namespace

TEST_F(ModuleCacheTest, NumbersModulesDepthFirstAndParsesEachOnce)
{
	write_files({
		{ "a.glsl", "import b;\nstruct SA { float x; };\n" },
		{ "b.glsl", "struct SB { float y; };\n" },
		{ "c.glsl", "import b;\nimport a;\nstruct SC { SA a; SB b; };\n" },
	});
	ModuleCache cache(&collection);
	// Only the shared types of direct imports are seen: b's SB is not.
	Module& main = cache.add_module("import a;\nimport c;\nSA a; SC c;\n", "main");
	EXPECT_EQ("import a; import c; SA a; SC c;", tree_text(main.shared.content));

	EXPECT_EQ(1, first_source(main));
	EXPECT_EQ(2, first_source(cache.get_module("a")));
	EXPECT_EQ(3, first_source(cache.get_module("b")));
	EXPECT_EQ(4, first_source(cache.get_module("c")));
	EXPECT_EQ(&cache.get_module("b"), &cache.get_module("b"));
	EXPECT_EQ("a.glsl", cache.get_module("a").source_map.get_name(2));
	EXPECT_EQ("main", main.source_map.get_name(1));

	// The next module gets the next index: b was numbered once.
	Module& other = cache.add_module("float z;", "other");
	EXPECT_EQ(5, first_source(other));
	EXPECT_THROW(cache.get_module("other"), std::runtime_error);
	Module& direct = cache.add_module("float z;", "other.glsl");
	EXPECT_EQ(&direct, &cache.get_module("other"));
	EXPECT_EQ(6, first_source(direct));
}

TEST_F(ModuleCacheTest, ImportedStageTypesReachTheSameSection)
{
	write_files({ { "lib.glsl", "#pragma QOR stage(vertex)\nstruct V { float x; };\n" } });
	ModuleCache cache(&collection);
	EXPECT_EQ("(no error)", error_of(cache, "import lib;\n#pragma QOR stage(vertex)\nV v;\n"));
	EXPECT_EQ("main:3: Parse error at 'V': expected a global declaration",
		error_of(cache, "import lib;\n#pragma QOR stage(fragment)\nV v;\n"));
}

TEST_F(ModuleCacheTest, ImportErrors)
{
	write_files({
		{ "bad.glsl", "float = 1;\nint;\n" },
		{ "a.glsl", "float a;\nimport b;\n" },
		{ "b.glsl", "\n\nimport a;\n" },
		{ "self.glsl", "import self;\n" },
	});
	ModuleCache cache(&collection);
	// An imported module's errors make one entry of several lines; reading goes on after the import.
	EXPECT_EQ("bad.glsl:1: Parse error at '=': expected an identifier\n"
		"bad.glsl:3: Parse error at ';': expected an identifier\n"
		"main:3: Parse error at 'x': expected a global declaration",
		error_of(cache, "import bad;\nfloat y;\nx;\n"));
	EXPECT_EQ("b.glsl:3: Circular import of module 'a'", error_of(cache, "import a;\n"));
	EXPECT_EQ("self.glsl:1: Circular import of module 'self'", error_of(cache, "import self;\n"));

}

// A missing module ends the parse at once, without the messages gathered so far, naming the
// importing source and line of the innermost import.
TEST_F(ModuleCacheTest, MissingModuleNamesItsImport)
{
	write_files({ { "lost.glsl", "float a;\n\nimport gone;\n" }, { "mid.glsl", "import lost;\n" } });
	const std::pair<const char*, const char*> cases[] = {
		{ "x;\nimport missing;\n", "main:2: module missing not found" },
		{ "import\n  no_such_module\n;\nfloat y;\n", "main:2: module no_such_module not found" },
		{ "float b;\nimport mid;\n", "lost.glsl:3: module gone not found" },
	};
	for(const auto& c: cases)
	{
		ModuleCache cache(&collection);
		try
		{
			cache.add_module(c.first, "main");
			ADD_FAILURE() << c.first;
		}
		catch(const module_not_found& e)
		{
			EXPECT_TRUE(e.is_located());
			EXPECT_STREQ(c.second, e.what());
		}
	}
	// Asked directly, the cache has no import to name.
	ModuleCache cache(&collection);
	try
	{
		cache.get_module("missing");
		FAIL();
	}
	catch(const module_not_found& e)
	{
		EXPECT_STREQ("module missing not found", e.what());
	}
}

// A file far larger than any module (sparse, so it takes no disk) is refused with its name, whether
// the cache is given it or an import finds it, without being read whole.
TEST_F(ModuleCacheTest, HugeFileIsRefused)
{
	write_files({ { "huge.glsl", "float a;\n" } });
	std::filesystem::resize_file(dir+"/huge.glsl", std::uintmax_t(1)<<30);
	ModuleCache cache(&collection);
	EXPECT_EQ("huge.glsl: Source larger than 1048576 bytes\nmain:3: Parse error at 'x': expected a global declaration",
		error_of(cache, "import huge;\nfloat y;\nx;\n"));

	IO::File file(dir+"/huge.glsl");
	try
	{
		cache.add_module(file, "background_plasma.glsl");
		FAIL();
	}
	catch(const invalid_shader_source& e)
	{
		EXPECT_STREQ("background_plasma.glsl: Source larger than 1048576 bytes", e.what());
	}
	EXPECT_LE(file.tell(), 1024*1024+4096);
}

// With a collection only its sources are asked, even for a name the built-in files hold.
TEST_F(ModuleCacheTest, CollectionHidesTheBuiltinFiles)
{
	write_files({});
	ModuleCache with_collection(&collection);
	EXPECT_EQ("main:1: module _builtin not found", error_of(with_collection, "import _builtin;"));
	ModuleCache builtin_only(nullptr);
	EXPECT_EQ("(no error)", error_of(builtin_only, "import _builtin;"));

	// A failed import is tried again once the file exists.
	std::ofstream(dir+"/late.glsl") << "float late;\n";
	EXPECT_EQ("main:1: module late not found", error_of(with_collection, "import late;"));
	DataFile::DirectorySource again;
	again.add_directory(dir, false);
	collection.add_source(again);
	EXPECT_EQ("(no error)", error_of(with_collection, "import late;"));
}
