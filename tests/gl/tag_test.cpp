#include <algorithm>
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/lexical_cast.h"
#include "gl/tag.h"

using Qor::GL::Tag;

namespace {

// Straightforward FNV-1a over bytes, without the empty-name exception.
std::uint32_t fnv1a(const std::string& s)
{
	std::uint32_t h = 2166136261u;
	for(unsigned char c: s)
		h = (h^c)*16777619u;
	return h;
}

} // namespace

TEST(Tag, Hashes)
{
	EXPECT_EQ(0xE40C292Cu, Tag("a").id);
	EXPECT_EQ(0x1A47E90Bu, Tag("abc").id);
	EXPECT_EQ(0xE40C292Cu, Tag(std::string("a")).id);

	// Compile-time tags match run-time ones.
	constexpr Tag compiled("world_obj_matrix");
	static_assert(compiled.id!=0);
	EXPECT_EQ(compiled, Tag(std::string("world_obj_matrix")));

	// Bytes above 0x7F count as unsigned: "é" in UTF-8 is C3 A9.
	EXPECT_EQ(fnv1a("\xC3\xA9"), Tag("\xC3\xA9").id);
	EXPECT_EQ(((0x811C9DC5u^0xC3u)*16777619u), Tag("\xC3").id);

	std::string long_name(200, 'x');
	long_name[199] = 'y';
	EXPECT_EQ(fnv1a(long_name), Tag(long_name).id);
	EXPECT_EQ(fnv1a(long_name), Tag(long_name.c_str()).id);
	EXPECT_NE(Tag(long_name), Tag(std::string(200, 'x')));

	// A std::string hashes embedded zero bytes; a C string stops at the first.
	std::string with_zero("a\0b", 3);
	EXPECT_EQ(fnv1a(with_zero), Tag(with_zero).id);
	EXPECT_EQ(Tag("a"), Tag(with_zero.c_str()));
}

TEST(Tag, EmptyNameIsZero)
{
	EXPECT_EQ(0u, Tag().id);
	EXPECT_EQ(0u, Tag("").id);
	EXPECT_EQ(0u, Tag(std::string()).id);
	EXPECT_EQ(0u, Tag(static_cast<const char*>(nullptr)).id);
	EXPECT_EQ(Tag(), Tag(""));
}

TEST(Tag, OrderAndText)
{
	Tag high;
	high.id = 0xFFFFFFFF;
	Tag low;
	low.id = 1;
	EXPECT_TRUE(low<high);
	EXPECT_FALSE(high<low);
	EXPECT_EQ("Tag(4294967295)", high.str());
	EXPECT_EQ("Tag(0)", Tag().str());
	EXPECT_EQ("Tag(3826002220)", Qor::lexical_cast<std::string>(Tag("a")));
	// A missing tag key names the type and the tag's text.
	EXPECT_STREQ("Qor::GL::Tag(Tag(1))", Qor::key_error(low).what());
}
