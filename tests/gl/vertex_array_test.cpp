// Vertex arrays without a buffer and the vertex-statement loader.
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/error.h"
#include "gl/vertex_array.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using QorTest::load_text;

namespace {

// Copies count values starting offset bytes into vertex i. memcpy is needed because a packed
// attribute may be misaligned for T, such as 32-bit integers at offset 18. Nothing is
// range-checked, so the caller must stay within the array.
template<typename T>
std::vector<T> read_vertex(const VertexArray& array, unsigned i, unsigned offset, unsigned count)
{
	const char* p = static_cast<const char*>(array.get_data_pointer())+i*array.get_stride()+offset;
	std::vector<T> result(count);
	std::memcpy(result.data(), p, count*sizeof(T));
	return result;
}

std::vector<float> floats(const VertexArray& array, unsigned i, unsigned offset, unsigned count)
{
	return read_vertex<float>(array, i, offset, count);
}

// Loads "vertices" statements into a new array of the format.
void load_vertices(VertexArray& array, const std::string& text)
{
	VertexArray::Loader loader(array);
	load_text(loader, text);
}

} // namespace

TEST(VertexArray, FormatIsSetOnce)
{
	VertexArray array;
	// An empty format does not count as the one allowed setting, so the next call still succeeds.
	array.set_format(VertexFormat());
	EXPECT_EQ(0u, array.get_stride());
	// The inner parentheses make the comma build one format; without them these would be two
	// arguments.
	array.set_format((VERTEX3, NORMAL3));
	EXPECT_EQ(24u, array.get_stride());
	try
	{
		array.set_format(VERTEX2);
		FAIL();
	}
	catch(const invalid_operation& e)
	{
		EXPECT_STREQ("VertexArray::set_format", e.what());
	}
	// The refused call left the six-float format in place: 6*4 = 24 bytes.
	EXPECT_EQ(24u, array.get_stride());
}

TEST(VertexArray, NeedsAFormat)
{
	VertexArray array;
	// Each name is also the exact error text expected. The lambdas capture nothing, so they
	// convert to plain function pointers.
	const struct { const char* name; void (*call)(VertexArray&); } cases[] =
	{
		{ "VertexArray::append", [](VertexArray& a) { a.append(); } },
		{ "VertexArray::modify", [](VertexArray& a) { a.modify(0); } },
		{ "VertexArray::reserve", [](VertexArray& a) { a.reserve(4); } },
	};
	for(const auto& c: cases)
	{
		try
		{
			c.call(array);
			ADD_FAILURE() << c.name;
		}
		catch(const invalid_operation& e)
		{
			EXPECT_STREQ(c.name, e.what());
		}
	}

	try
	{
		// Through the loader the same failure arrives as a data_error whose message contains the
		// original one.
		load_vertices(array, "vertex 1 2;");
		FAIL();
	}
	catch(const Qor::DataFile::data_error& e)
	{
		EXPECT_NE(std::string::npos, std::string(e.what()).find("VertexArray::append")) << e.what();
	}
}

TEST(VertexArray, AppendModifyClear)
{
	VertexArray array(VERTEX3);
	for(int i=0; i<3; ++i)
	{
		char* v = array.append();
		// A new vertex starts as zeros, here three floats or 12 bytes.
		EXPECT_EQ(0, std::memcmp(v, "\0\0\0\0\0\0\0\0\0\0\0\0", 12));
	}
	EXPECT_EQ(36u, array.get_data_size());
	EXPECT_EQ(3u, array.size());

	float x = 5;
	std::memcpy(array.modify(1), &x, 4);
	EXPECT_EQ(5.0f, floats(array, 1, 0, 1)[0]);
	// With three vertices the last valid index is 2.
	EXPECT_THROW(array.modify(3), std::out_of_range);

	// Clearing drops the vertices but keeps the format, so the stride is still 12.
	array.clear();
	EXPECT_EQ(0u, array.get_data_size());
	EXPECT_EQ(12u, array.get_stride());
}

TEST(VertexBuilder, Defaults)
{
	VertexArray array((VERTEX3, COLOR4, NORMAL3));
	// Position starts at byte 0, colour at 12 and normal at 28. The first vertex comes before any
	// colour statement, so its colour stays zero, while an unset normal becomes 0 0 1. A position
	// without z gets 0, and a colour without alpha gets 1.
	load_vertices(array, "vertex 1 2; color 1 0 0; vertex 1 2 3 4;");
	ASSERT_EQ(2u, array.size());
	EXPECT_EQ((std::vector<float>{ 1, 2, 0 }), floats(array, 0, 0, 3));
	EXPECT_EQ((std::vector<float>{ 0, 0, 0, 0 }), floats(array, 0, 12, 4));
	EXPECT_EQ((std::vector<float>{ 0, 0, 1 }), floats(array, 0, 28, 3));
	// w is dropped by a three-component position.
	EXPECT_EQ((std::vector<float>{ 1, 2, 3 }), floats(array, 1, 0, 3));
	EXPECT_EQ((std::vector<float>{ 1, 0, 0, 1 }), floats(array, 1, 12, 4));
}

TEST(VertexBuilder, StatementsApplyToLaterVertices)
{
	VertexArray array((VERTEX2, TEXCOORD2));
	// A vertex statement takes the values current at that point. The third one has no texcoord
	// before it and repeats 0 0 from the second.
	load_vertices(array, "texcoord 0.0 1.0; vertex 0.0 1.0; texcoord 0.0 0.0; vertex 0.0 0.0; vertex -1 1;");
	ASSERT_EQ(3u, array.size());
	EXPECT_EQ((std::vector<float>{ 0, 1 }), floats(array, 0, 8, 2));
	EXPECT_EQ((std::vector<float>{ 0, 0 }), floats(array, 1, 8, 2));
	EXPECT_EQ((std::vector<float>{ -1, 1, 0, 0 }), floats(array, 2, 0, 4));
}

TEST(VertexBuilder, IndexedSemanticsAlias)
{
	// Generic 0 and texture-coordinate set 4 are both semantic 10.
	VertexArray array((VERTEX2, RAW_ATTRIB4, 10u));
	// Both statements write the same slot, so the latest one wins whichever name it uses. Omitted
	// components are reset rather than kept from the earlier statement: "generic 0 5" gives 5 0 0
	// 1.
	load_vertices(array, "generic 0 5; vertex 0 0; multitexcoord 4 1 2 3; vertex 0 0; generic 0 7 8; vertex 0 0;");
	ASSERT_EQ(3u, array.size());
	EXPECT_EQ((std::vector<float>{ 5, 0, 0, 1 }), floats(array, 0, 8, 4));
	EXPECT_EQ((std::vector<float>{ 1, 2, 3, 1 }), floats(array, 1, 8, 4));
	EXPECT_EQ((std::vector<float>{ 7, 8, 0, 1 }), floats(array, 2, 8, 4));
}

TEST(VertexBuilder, IndexBeyondTheLastSemantic)
{
	// Semantic 62 is the last; an index from data must not grow the values without bound.
	VertexArray array(VERTEX2);
	// Generic indices start at semantic 10 and texture-coordinate sets at 6, so 52+10 and 56+6
	// both land on 62 and are accepted.
	load_vertices(array, "generic 52 1; multitexcoord 56 1;");
	// The first two land on 63, one too far. Adding 10 to 4294967295 in 32 bits would wrap round
	// to 9, so the check must also hold for huge indices.
	const char* refused[] = { "generic 53 1;", "multitexcoord 57 1 2;", "generic 4294967295 1;", "generic -1 1;" };
	for(const char* text: refused)
	{
		try
		{
			load_vertices(array, text);
			ADD_FAILURE() << text;
		}
		catch(const Qor::DataFile::data_error& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find("out_of_range")) << e.what();
		}
	}
}

TEST(VertexBuilder, ComponentConversion)
{
	// Normalised types are clamped and scaled, integer attributes truncated.
	VertexArray array((VERTEX2, COLOR4, UNSIGNED_BYTE, NORMAL3, SHORT, GROUP4, WEIGHT2, UNSIGNED_SHORT));
	// Byte offsets in the 38-byte vertex are position 0, colour 8, normal 12, group 18 and weight
	// 34. The second vertex changes only the group.
	load_vertices(array,
		"color 1 0.5 -2 0.25; normal -1 2 0.5; group 1 2; weight 0.2 3; vertex 0 0;"
		"group 70000 -3 2 1; vertex 0 0;");
	ASSERT_EQ(2u, array.size());
	// Scaling rounds to the nearest integer: 0.5*255 = 127.5 becomes 128 and 0.25*255 = 63.75
	// becomes 64, while -2 is first clamped to 0.
	EXPECT_EQ((std::vector<std::uint8_t>{ 255, 128, 0, 64 }), read_vertex<std::uint8_t>(array, 0, 8, 4));
	// Signed values scale by 32767, so -1 gives -32767 and not -32768, and 0.5 gives 16383.5,
	// rounded to 16384.
	EXPECT_EQ((std::vector<std::int16_t>{ -32767, 32767, 16384 }), read_vertex<std::int16_t>(array, 0, 12, 3));
	EXPECT_EQ((std::vector<std::int32_t>{ 1, 2, 0, 0 }), read_vertex<std::int32_t>(array, 0, 18, 4));
	// 0.2*65535 is 13107, and 3 is clamped to 1 before scaling.
	EXPECT_EQ((std::vector<std::uint16_t>{ 13107, 65535 }), read_vertex<std::uint16_t>(array, 0, 34, 2));
	// Group values are neither clamped nor scaled; 70000 would not fit in 16 bits but is kept
	// whole in 32.
	EXPECT_EQ((std::vector<std::int32_t>{ 70000, -3, 2, 1 }), read_vertex<std::int32_t>(array, 1, 18, 4));
}

TEST(VertexBuilder, UnsetSemanticsAndPaddingStayZero)
{
	VertexArray array((VERTEX2, PADDING4, TANGENT3));
	load_vertices(array, "vertex 3 4;");
	// The four padding bytes are read here as one float, so the six values are two of position,
	// one of padding and three of tangent.
	EXPECT_EQ((std::vector<float>{ 3, 4, 0, 0, 0, 0 }), floats(array, 0, 0, 6));
}
