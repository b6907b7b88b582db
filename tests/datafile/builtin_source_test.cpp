/*
 * Fills a BuiltinSource with named blocks of memory and checks listing, opening and loading them.
 * Two item types with different suffixes show where the type matters and where only the name does.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/toy_items.h"

using namespace Qor::DataFile;
using QorTest::Items;
using QorTest::Part;
using QorTest::Tool;
using QorTest::read_all;

TEST(BuiltinSource, ServesBlocksByName)
{
	Items coll;
	const auto& meshes = coll.add_type<Part>().add_suffix(".mesh");
	const auto& tools = coll.add_type<Tool>().set_keyword("tool");
	// The zero byte in the middle shows that the size passed along, not a terminator, ends the
	// block.
	static const char block[] = { 'x', '\0', 'y' };
	BuiltinSource src;
	src.add_object("a.mesh", "first");
	// Adding a name again replaces its block: the name is listed once and loads with size 2.
	src.add_object("a.mesh", "size 2;");
	src.add_object("b.mesh.bak", "size 3;");
	src.add_object(".mesh", "size 4;");
	src.add_object("bytes", block, sizeof(block));
	src.add_object("empty", block, 0);

	// "b.mesh.bak" does not end in the suffix, and ".mesh" has nothing before it.
	EXPECT_EQ((std::vector<std::string>{ "a.mesh" }), src.get_names(meshes));
	// A block counts as loadable whatever the type's suffix is.
	EXPECT_TRUE(src.is_loadable(tools, "a.mesh"));
	EXPECT_FALSE(src.is_loadable(meshes, "c.mesh"));
	EXPECT_EQ(nullptr, src.open("c.mesh"));
	EXPECT_EQ(std::string(block, 3), read_all(*src.open("bytes")));
	EXPECT_EQ("", read_all(*src.open("empty")));

	src.load(coll, meshes, "a.mesh");
	// Loading an unknown name does not throw and stores nothing.
	src.load(coll, meshes, "c.mesh");
	EXPECT_EQ(2, coll.get<Part>("a.mesh").size);
	EXPECT_EQ(nullptr, coll.find_item("c.mesh", nullptr));
}
