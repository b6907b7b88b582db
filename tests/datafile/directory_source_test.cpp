/*
 * Checks which names a DirectorySource offers, what it opens for them, and how a collection loads
 * items through it. The tests write small files below a temporary directory, pass directories to
 * add_directory, then look at the source's own answers and at what coll makes of them. The fixture
 * attaches dirs to coll while dirs is still empty, so coll must see entries that arrive later.
 */
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "datafile/directory_source.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/toy_items.h"

using namespace Qor::DataFile;
using QorTest::Items;
using QorTest::Part;
using QorTest::TempDir;
using QorTest::Tool;
using QorTest::read_all;

namespace {

class DirectorySourceTest: public testing::Test
{
protected:
	// Declared first and so destroyed last: the files stay on disk until coll and dirs are gone.
	TempDir tmp;
	Items coll;
	const CollectionItemTypeBase* parts = nullptr;
	const CollectionItemTypeBase* tools = nullptr;
	DirectorySource dirs;

	void SetUp() override
	{
		parts = &coll.add_type<Part>().set_keyword("part");
		tools = &coll.add_type<Tool>().set_keyword("tool");
		coll.add_source(dirs);
	}

	std::string open_text(const std::string& name)
	{
		auto stream = dirs.open(name);
		return stream ? read_all(*stream) : "(none)";
	}
};

} // namespace

TEST_F(DirectorySourceTest, ServesEveryEntryByName)
{
	tmp.write("data/a.part", "size 3; needs \"b.part\";");
	tmp.write("data/b.part", "size 4;");
	tmp.write("data/t.tool", "weight 2;");
	tmp.write("data/a.part.bak", "size 5;");
	tmp.write("data/.part", "size 6;");
	tmp.write("data/sub/inner.part", "size 7;");
	dirs.add_directory(tmp.path("data"), true);

	Part& a = coll.get<Part>("a.part");
	EXPECT_EQ(3, a.size);
	EXPECT_EQ(&coll.get<Part>("b.part"), a.needs);
	EXPECT_EQ(2, coll.get<Tool>("t.tool").weight);

	// The listing keeps two of data's six entries; a.part.bak, .part and the directory sub are
	// left out, though is_loadable accepts sub for the same type.
	EXPECT_EQ((std::vector<std::string>{ "a.part", "b.part" }), dirs.get_names(*parts));
	EXPECT_TRUE(dirs.is_loadable(*tools, "a.part"));
	EXPECT_TRUE(dirs.is_loadable(*parts, "sub"));
	EXPECT_FALSE(dirs.is_loadable(*parts, "inner.part"));
	EXPECT_EQ("weight 2;", open_text("t.tool"));
	EXPECT_EQ("(none)", open_text("c.part"));

	// Any type may try any name; its loader decides.
	EXPECT_EQ(5, coll.get<Part>("a.part.bak").size);
	try
	{
		// Tool has no size keyword, so "size 6;" fails on its first line, and the error gives the
		// file's full path.
		coll.get<Tool>(".part");
		ADD_FAILURE() << "no error";
	}
	catch(const std::exception& e)
	{
		EXPECT_EQ(tmp.path("data/.part")+":1: Qor::DataFile::unknown_keyword (size)", std::string(e.what()));
	}
}

TEST_F(DirectorySourceTest, ReplaceDecidesWhichDirectoryWins)
{
	tmp.write("one/x.part", "size 1;");
	tmp.write("two/x.part", "size 2;");
	tmp.write("two/y.part", "size 3;");
	DirectorySource keep;
	// With false the first directory to offer x.part keeps it; with true, as for dirs below, the
	// last one takes it over.
	keep.add_directory(tmp.path("one"), false);
	keep.add_directory(tmp.path("two"), false);
	auto kept = keep.open("x.part");
	EXPECT_EQ("size 1;", read_all(*kept));

	dirs.add_directory(tmp.path("one"), true);
	dirs.add_directory(tmp.path("two"), true);
	EXPECT_EQ("size 2;", open_text("x.part"));
	EXPECT_EQ("size 3;", open_text("y.part"));
}

TEST_F(DirectorySourceTest, NamesNeverLeaveTheDirectory)
{
	// A real file just above data, so the lookups below can't fail merely because nothing is
	// there.
	std::string outside = tmp.write("secret.part", "size 99;");
	tmp.write("data/..\\secret.part", "size 1;");
	tmp.write("data/\\", "size 2;");
	dirs.add_directory(tmp.path("data"), true);

	for(const std::string& name: { std::string("../secret.part"), outside, std::string("./../secret.part"), std::string("..") })
	{
		EXPECT_FALSE(dirs.is_loadable(*parts, name)) << name;
		EXPECT_EQ("(none)", open_text(name)) << name;
		EXPECT_EQ(nullptr, coll.find<Part>(name)) << name;
	}
	// A backslash in an entry's name is part of the name; an entry that would name the root is left out.
	EXPECT_EQ(1, coll.get<Part>("..\\secret.part").size);
	EXPECT_FALSE(dirs.is_loadable(*parts, "\\"));
}

TEST_F(DirectorySourceTest, FileSystemErrors)
{
	EXPECT_THROW(dirs.add_directory(tmp.path("missing"), true), Qor::system_error);
	std::string gone = tmp.write("data/gone.part", "size 1;");
	dirs.add_directory(tmp.path("data"), true);
	std::remove(gone.c_str());
	// Names are taken when the directory is added, so the deleted file still counts as loadable.
	// Opening it throws, whereas a name that was never listed gives a null stream.
	EXPECT_TRUE(dirs.is_loadable(*parts, "gone.part"));
	EXPECT_THROW(dirs.open("gone.part"), Qor::IO::file_not_found);
	EXPECT_THROW(coll.get<Part>("gone.part"), Qor::IO::file_not_found);
}
