/*
 * Reads named files out of packs and checks which bytes they get, which names are offered and how
 * bad indexes are reported. A pack starts with an index of statements, and each "file" entry
 * describes a slice counted from the base offset. The fixture adds the PackSource to a collection,
 * so a test can ask for objects through coll or for raw bytes through packs.open(). Packs must be
 * added before anything is requested from them, and the pack added last is preferred when several
 * hold the same name.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/format.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "core/io/seekable.h"
#include "core/regex.h"
#include "datafile/exceptions.h"
#include "datafile/pack_source.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/toy_items.h"

using namespace Qor::DataFile;
using QorTest::Items;
using QorTest::Part;
using QorTest::TempDir;
using QorTest::Tool;
using QorTest::fixture;
using QorTest::read_all;
using QorTest::read_file;

namespace {

class PackSourceTest: public testing::Test
{
protected:
	TempDir tmp;
	Items coll;
	// Type entries owned by coll, null until SetUp() has registered the types.
	const Qor::DataFile::CollectionItemTypeBase* parts = nullptr;
	const Qor::DataFile::CollectionItemTypeBase* tools = nullptr;
	PackSource packs;

	void SetUp() override
	{
		// The skip returns from SetUp() and keeps the test body from running, so no test sees the
		// null type pointers.
		if(!QorTest::have_python())
			GTEST_SKIP() << "python3 is needed to write the packs";
		parts = &coll.add_type<Part>().set_keyword("part");
		tools = &coll.add_type<Tool>().set_keyword("tool");
		coll.add_source(packs);
	}

	// A missing file gives "(none)", which keeps it apart from an empty file that does exist.
	std::string open_text(const std::string& name)
	{
		auto stream = packs.open(name);
		return stream ? read_all(*stream) : "(none)";
	}

	std::vector<std::string> file_names()
	{
		std::vector<std::string> names;
		for(const PackSource::FileInfo& f: packs.list_files())
			names.push_back(f.name);
		return names;
	}
};

} // namespace

TEST_F(PackSourceTest, ServesPlainFilesAndCollectionFiles)
{
	packs.add_pack_file(fixture("demo.qdp"));

	EXPECT_EQ(3, coll.get<Part>("a.part").size);
	EXPECT_EQ(4, coll.get<Tool>("w.tool").weight);

	// One request loads every object of the collection file.
	Part& q = coll.get<Part>("q");
	EXPECT_EQ(&coll.get<Part>("p"), q.needs);
	EXPECT_NE(nullptr, coll.find_item("t", nullptr));

	EXPECT_EQ("size 3;", open_text("a.part"));
	// "p" is an object inside things.qdc, not a file of the pack, so it can be loaded through the
	// collection but not opened.
	EXPECT_EQ("(none)", open_text("p"));
	EXPECT_EQ(0u, open_text("things.qdc").find("part \"p\""));

	// A plain file counts as loadable even for a type its extension does not match, while "p" is
	// loadable for its own type alone. get_names() is narrower and leaves a.part out for tools.
	EXPECT_TRUE(packs.is_loadable(*tools, "a.part"));
	EXPECT_TRUE(packs.is_loadable(*parts, "p"));
	EXPECT_FALSE(packs.is_loadable(*tools, "p"));
	EXPECT_FALSE(packs.is_loadable(*parts, "things.qdc"));
	EXPECT_EQ((std::vector<std::string>{ "a.part", "p", "q" }), packs.get_names(*parts));
	EXPECT_EQ((std::vector<std::string>{ "t", "w.tool" }), packs.get_names(*tools));

	std::vector<PackSource::FileInfo> files = packs.list_files();
	ASSERT_EQ(3u, files.size());
	EXPECT_EQ("a.part", files[0].name);
	// The size is that of the slice: "size 3;" has 7 bytes.
	EXPECT_EQ(7, files[0].size);
}

TEST_F(PackSourceTest, SlicesCountFromTheBaseOffset)
{
	std::string with_base = fixture("base.qdp");
	std::string without = fixture("nobase.qdp");
	packs.add_pack_file(with_base);
	packs.add_pack_file(without);

	// First makes sure that the fixture has the text at byte 120, so the next check proves the
	// base offset was added.
	EXPECT_EQ("HELLO", read_file(with_base).substr(120, 5));
	EXPECT_EQ("HELLO", open_text("x"));
	// Without a base offset the slice counts from the first byte of the pack.
	EXPECT_EQ(read_file(without).substr(20, 5), open_text("y"));
	EXPECT_EQ("", open_text("empty"));
}

TEST(PackSource, SlicesOutsideThePackAreDataErrors)
{
	// The first index is 25 bytes long, so a slice of 0 to 25 just fits. The two cases with
	// 9223372036854775807 would overflow a signed 64-bit sum, so the range check cannot simply add
	// the numbers. Base -5 and offset 4 give -1, a start before the pack.
	struct Case
	{
		const char* index;
		const char* error;
	};
	// The pack is the index alone; its size is in the message.
	const Case cases[] = {
		{ "file \"f\" { slice 0 25; };", "" },
		{ "file \"f\" { slice 40 8; };", "p/f: Slice 0+40, 8 bytes, lies outside the pack of %d bytes" },
		{ "file \"f\" { slice -1 2; };", "p/f: Slice 0-1, 2 bytes, lies outside the pack of %d bytes" },
		{ "file \"f\" { slice 0 -1; };", "p/f: Slice 0+0, -1 bytes, lies outside the pack of %d bytes" },
		{ "base_offset 9223372036854775807; file \"f\" { slice 1 0; };",
			"p/f: Slice 9223372036854775807+1, 0 bytes, lies outside the pack of %d bytes" },
		{ "base_offset 1; file \"f\" { slice 0 9223372036854775807; };",
			"p/f: Slice 1+0, 9223372036854775807 bytes, lies outside the pack of %d bytes" },
		{ "base_offset -5; file \"f\" { slice 4 1; };", "p/f: Slice -5+4, 1 bytes, lies outside the pack of %d bytes" },
	};
	for(const Case& c: cases)
	{
		Qor::IO::Memory mem(c.index, std::strlen(c.index));
		PackSource src;
		// Outside the try block: a slice out of range must not stop the index from being read, and
		// the error is due when the file is opened.
		src.add_pack_io(mem, "p");
		std::string error;
		try
		{
			src.open("f");
		}
		catch(const data_error& e)
		{
			error = e.what();
		}
		EXPECT_EQ((*c.error ? Qor::format(c.error, std::strlen(c.index)) : std::string()), error) << c.index;
	}
}

TEST_F(PackSourceTest, FilterAndIndexReadOnce)
{
	std::string data = read_file(fixture("filter.qdp"));
	// A copy in the temporary directory, because the test overwrites the pack later.
	std::string path = tmp.write("f.qdp", data);

	packs.add_pack_file(path, "\\.part$");
	EXPECT_EQ((std::vector<std::string>{ "a.part", "c.part" }), file_names());
	EXPECT_EQ(nullptr, coll.find<Tool>("b.tool"));

	// The index is not read again: a pack that no longer parses is still known.
	tmp.write("f.qdp", "garbage {"+data.substr(9));
	// The nine bytes of "garbage {" replace nine others, so all later offsets stay the same.
	// Adding the path without a pattern brings back b.tool, which the filter had hidden.
	packs.add_pack_file(path);
	EXPECT_EQ((std::vector<std::string>{ "a.part", "b.tool", "c.part" }), file_names());
	EXPECT_THROW(packs.add_pack_file(path, "("), Qor::bad_regex);
}

TEST_F(PackSourceTest, LaterPacksAndLaterEntriesWin)
{
	std::string first = fixture("first.qdp");
	std::string second = fixture("second.qdp");

	packs.add_pack_file(first);
	EXPECT_EQ("size 2;", open_text("x.part"));
	packs.add_pack_file(second);
	EXPECT_EQ("size 3;", open_text("x.part"));
	// Adding a known pack again moves it ahead of the others, so x.part comes from the first pack
	// once more.
	packs.add_pack_file(first);
	EXPECT_EQ(2, coll.get<Part>("x.part").size);
}

TEST_F(PackSourceTest, CollectionFileNamingItselfIsACycle)
{
	std::string path = fixture("loop.qdp");
	packs.add_pack_file(path);
	try
	{
		coll.get<Part>("me");
		ADD_FAILURE() << "no error";
	}
	catch(const data_error& e)
	{
		EXPECT_EQ(path+"/loop.qdc:1: std::runtime_error (circular reference: me -> me)", e.what());
	}
	// The failed load must leave no half-made item behind under that name.
	EXPECT_EQ(nullptr, coll.find_item("me", nullptr));
}

TEST_F(PackSourceTest, FailedIndexKeepsWhatWasRead)
{
	EXPECT_THROW(packs.add_pack_file(tmp.path("missing.qdp")), Qor::IO::file_not_found);

	std::string path = tmp.write("broken.qdp", "file \"a\" { slice 0 4; };\nbogus;\nfile \"b\";\n__end;\n");
	try
	{
		packs.add_pack_file(path);
		ADD_FAILURE() << "no error";
	}
	catch(const data_error& e)
	{
		EXPECT_EQ(Qor::format("%s:2: Qor::DataFile::unknown_keyword (bogus)", path), e.what());
	}
	EXPECT_TRUE(file_names().empty());
	// Succeeds although the file is still broken, because the index is not read a second time.
	packs.add_pack_file(path);
	EXPECT_EQ((std::vector<std::string>{ "a" }), file_names());
	// With no base offset, slice 0 4 covers the first four bytes of the index itself, which spell
	// "file".
	EXPECT_EQ("file", open_text("a"));
}

TEST(PackSource, PackFromAStreamSharesIt)
{
	// The base offset applies to both files although it comes after them. The index must stay
	// within 96 bytes, or the unsigned padding length below would wrap around; "__end" keeps the
	// parser from reading the padding.
	const std::string pack = "file \"a\" { slice 0 5; };\nfile \"b\" { slice 5 5; };\nbase_offset 96;\n__end;\n";
	std::string bytes = pack+std::string(96-pack.size(), '.')+"aaaaabbbbb";
	Qor::IO::Memory mem(bytes.data(), bytes.size());
	PackSource src;
	src.add_pack_io(mem, "mem");
	// The stream identifies the pack, not the name, so the list still has two files.
	src.add_pack_io(mem, "other name, same stream");
	ASSERT_EQ(2u, src.list_files().size());

	auto a = src.open("a");
	auto b = src.open("b");
	char buf[3];
	// The reads interleave on one stream: after three bytes of "a" and all of "b", "a" must
	// continue with its last two. Each opened file therefore has to keep its own position.
	ASSERT_EQ(3u, a->read(buf, 3));
	EXPECT_EQ("aaa", std::string(buf, 3));
	EXPECT_EQ("bbbbb", read_all(*b));
	EXPECT_EQ("aa", read_all(*a));
}
