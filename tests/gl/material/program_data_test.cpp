/*
 * Tests the value store of ProgramData on its own, without applying it to a program. A store keeps
 * records sorted by tag, each pointing into one shared byte array whose order is that of creation,
 * so most tests change the store and then compare tags, offsets and bytes. The helpers read
 * through find_uniform and get_values, and expect_consistent checks the rules that tie records and
 * bytes together. Refused calls are checked twice over: for the error's text, and for a store left
 * as it was.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/color.h"
#include "gl/error.h"
#include "gl/material/program_data.h"
#include "gl/matrix.h"
#include "tests/gl/error_text.h"

using Qor::GL::ProgramData;
using Qor::GL::Tag;
using QorTest::error_text;

namespace {

using Record = ProgramData::UniformRecord;

// Sixteen floats are 64 bytes, as much as the largest case reads (a 4x4 matrix). That is why the
// 3x3 matrix array further down has one element: two would need 72 bytes.
const float F[16] = { 1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f,
	15.0f, 16.0f };
// Eight integers cover the largest integer case, two elements of four components. Negative values
// and the all-ones unsigned make a changed sign or a conversion to float show up in the bytes.
const int I[8] = { -1, 2, -3, 4, -5, 6, -7, 8 };
const unsigned U[8] = { 0xFFFFFFFFu, 1, 2, 3, 4, 5, 6, 7 };

// Copies n bytes starting at p, so p must point to at least that many. Expected and stored values
// are then compared bit for bit, whatever their type.
std::vector<std::uint8_t> bytes_of(const void* p, std::size_t n)
{
	const std::uint8_t* b = static_cast<const std::uint8_t*>(p);
	return std::vector<std::uint8_t>(b, b+n);
}

// Returns the whole record, all elements of an array included. An absent tag gives an empty
// vector, which cannot match the bytes of a real value.
std::vector<std::uint8_t> value_bytes(const ProgramData& d, Tag tag)
{
	const Record* r = d.find_uniform(tag);
	if(!r)
		return { };
	return bytes_of(d.get_values().data()+r->data_offset, r->data_size);
}

// Here i counts floats from the start of the record. The tag must be present and i inside its
// data, since neither is checked.
float float_at(const ProgramData& d, Tag tag, unsigned i)
{
	const Record* r = d.find_uniform(tag);
	float f;
	std::memcpy(&f, d.get_values().data()+r->data_offset+4*i, 4);
	return f;
}

// Tags ascend, each record's size fits its type and count, and the records tile the byte array.
void expect_consistent(const ProgramData& d)
{
	// Tags come back in index order, which is the order checked first; offsets follow creation
	// order and need the sort further down.
	std::vector<Tag> tags = d.get_uniform_tags();
	std::vector<Record> recs;
	for(unsigned i=0; i<tags.size(); ++i)
	{
		if(i>0)
		{
			EXPECT_LT(tags[i-1].id, tags[i].id);
		}
		const Record* r = d.find_uniform(tags[i]);
		// A failed ASSERT leaves only this helper; the calling test goes on.
		ASSERT_TRUE(r);
		// The low byte of the type is the size of one element: six floats of type 0x0304 must take
		// 6*4 = 24 bytes.
		EXPECT_EQ(r->array_size*(r->type&0xFF), r->data_size);
		recs.push_back(*r);
	}
	// Once sorted by offset, each record has to start exactly where the one before it ended, so a
	// gap and an overlap both show.
	std::sort(recs.begin(), recs.end(), [](const Record& a, const Record& b){ return a.data_offset<b.data_offset; });
	std::uint32_t end = 0;
	for(const Record& r: recs)
	{
		EXPECT_EQ(end, r.data_offset);
		end = r.data_offset+r.data_size;
	}
	// Bytes left behind the last record, say after a removal, would make the array longer than the
	// records account for.
	EXPECT_EQ(end, d.get_values().size());
}

} // namespace

TEST(ProgramData, SettersStoreTheirTypeCodes)
{
	// One setter call with the record it should leave. The row's name also serves as its tag in
	// the shared store, so names must differ.
	struct Case
	{
		const char* what;
		std::function<void(ProgramData&, Tag)> set;
		// The low byte gives the element's size, and the upper digits keep types of equal size
		// apart: a 3x2 and a 2x3 matrix both take 24 (0x18) bytes but are 0x9318 and 0x6318.
		std::uint32_t type;
		unsigned array_size;
		// The setters store components tightly packed, so the expected bytes are simply the first
		// size bytes at this address.
		const void* source;
		unsigned size;
	};
	const Case cases[] = {
		{ "int", [](ProgramData& d, Tag t){ d.uniform(t, I[0]); }, 0x0104, 1, I, 4 },
		{ "unsigned", [](ProgramData& d, Tag t){ d.uniform(t, U[0]); }, 0x0004, 1, U, 4 },
		{ "float", [](ProgramData& d, Tag t){ d.uniform(t, F[0]); }, 0x0304, 1, F, 4 },
		{ "uniform2 int", [](ProgramData& d, Tag t){ d.uniform2(t, I); }, 0x1108, 1, I, 8 },
		{ "uniform2 unsigned", [](ProgramData& d, Tag t){ d.uniform2(t, U); }, 0x1008, 1, U, 8 },
		{ "uniform2 float", [](ProgramData& d, Tag t){ d.uniform2(t, F); }, 0x1308, 1, F, 8 },
		{ "uniform3 int", [](ProgramData& d, Tag t){ d.uniform3(t, I); }, 0x210C, 1, I, 12 },
		{ "uniform3 unsigned", [](ProgramData& d, Tag t){ d.uniform3(t, U); }, 0x200C, 1, U, 12 },
		{ "uniform3 float", [](ProgramData& d, Tag t){ d.uniform3(t, F); }, 0x230C, 1, F, 12 },
		{ "uniform4 int", [](ProgramData& d, Tag t){ d.uniform4(t, I); }, 0x3110, 1, I, 16 },
		{ "uniform4 unsigned", [](ProgramData& d, Tag t){ d.uniform4(t, U); }, 0x3010, 1, U, 16 },
		{ "uniform4 float", [](ProgramData& d, Tag t){ d.uniform4(t, F); }, 0x3310, 1, F, 16 },
		{ "2 ints", [](ProgramData& d, Tag t){ d.uniform(t, I[0], I[1]); }, 0x1108, 1, I, 8 },
		{ "3 ints", [](ProgramData& d, Tag t){ d.uniform(t, I[0], I[1], I[2]); }, 0x210C, 1, I, 12 },
		{ "4 ints", [](ProgramData& d, Tag t){ d.uniform(t, I[0], I[1], I[2], I[3]); }, 0x3110, 1, I, 16 },
		{ "2 unsigned", [](ProgramData& d, Tag t){ d.uniform(t, U[0], U[1]); }, 0x1008, 1, U, 8 },
		{ "3 unsigned", [](ProgramData& d, Tag t){ d.uniform(t, U[0], U[1], U[2]); }, 0x200C, 1, U, 12 },
		{ "4 unsigned", [](ProgramData& d, Tag t){ d.uniform(t, U[0], U[1], U[2], U[3]); }, 0x3010, 1, U, 16 },
		{ "2 floats", [](ProgramData& d, Tag t){ d.uniform(t, F[0], F[1]); }, 0x1308, 1, F, 8 },
		{ "3 floats", [](ProgramData& d, Tag t){ d.uniform(t, F[0], F[1], F[2]); }, 0x230C, 1, F, 12 },
		{ "4 floats", [](ProgramData& d, Tag t){ d.uniform(t, F[0], F[1], F[2], F[3]); }, 0x3310, 1, F, 16 },
		{ "Vector2", [](ProgramData& d, Tag t){ d.uniform(t, Qor::GL::Vector2(F[0], F[1])); }, 0x1308, 1, F, 8 },
		{ "Vector3", [](ProgramData& d, Tag t){ d.uniform(t, Qor::GL::Vector3(F[0], F[1], F[2])); }, 0x230C, 1, F, 12 },
		{ "Vector4", [](ProgramData& d, Tag t){ d.uniform(t, Qor::GL::Vector4(F[0], F[1], F[2], F[3])); }, 0x3310, 1,
			F, 16 },
		{ "Color", [](ProgramData& d, Tag t){ d.uniform(t, Qor::GL::Color(F[0], F[1], F[2], F[3])); }, 0x3310, 1, F,
			16 },
		{ "3x3 matrix", [](ProgramData& d, Tag t){ d.uniform(t, Qor::LinAl::Matrix<float, 3, 3>(F)); }, 0xA324, 1, F,
			36 },
		{ "Matrix", [](ProgramData& d, Tag t){ d.uniform(t, Qor::GL::Matrix(F)); }, 0xF340, 1, F, 64 },
		{ "matrix2", [](ProgramData& d, Tag t){ d.uniform_matrix2(t, F); }, 0x5310, 1, F, 16 },
		{ "matrix3x2", [](ProgramData& d, Tag t){ d.uniform_matrix3x2(t, F); }, 0x9318, 1, F, 24 },
		{ "matrix4x2", [](ProgramData& d, Tag t){ d.uniform_matrix4x2(t, F); }, 0xD320, 1, F, 32 },
		{ "matrix2x3", [](ProgramData& d, Tag t){ d.uniform_matrix2x3(t, F); }, 0x6318, 1, F, 24 },
		{ "matrix3", [](ProgramData& d, Tag t){ d.uniform_matrix3(t, F); }, 0xA324, 1, F, 36 },
		{ "matrix4x3", [](ProgramData& d, Tag t){ d.uniform_matrix4x3(t, F); }, 0xE330, 1, F, 48 },
		{ "matrix2x4", [](ProgramData& d, Tag t){ d.uniform_matrix2x4(t, F); }, 0x7320, 1, F, 32 },
		{ "matrix3x4", [](ProgramData& d, Tag t){ d.uniform_matrix3x4(t, F); }, 0xB330, 1, F, 48 },
		{ "matrix4", [](ProgramData& d, Tag t){ d.uniform_matrix4(t, F); }, 0xF340, 1, F, 64 },
		{ "1 int array", [](ProgramData& d, Tag t){ d.uniform1_array(t, 3, I); }, 0x0104, 3, I, 12 },
		{ "1 unsigned array", [](ProgramData& d, Tag t){ d.uniform1_array(t, 3, U); }, 0x0004, 3, U, 12 },
		{ "1 float array", [](ProgramData& d, Tag t){ d.uniform1_array(t, 3, F); }, 0x0304, 3, F, 12 },
		{ "2 int array", [](ProgramData& d, Tag t){ d.uniform2_array(t, 2, I); }, 0x1108, 2, I, 16 },
		{ "2 unsigned array", [](ProgramData& d, Tag t){ d.uniform2_array(t, 2, U); }, 0x1008, 2, U, 16 },
		{ "2 float array", [](ProgramData& d, Tag t){ d.uniform2_array(t, 2, F); }, 0x1308, 2, F, 16 },
		{ "3 int array", [](ProgramData& d, Tag t){ d.uniform3_array(t, 2, I); }, 0x210C, 2, I, 24 },
		{ "3 float array", [](ProgramData& d, Tag t){ d.uniform3_array(t, 2, F); }, 0x230C, 2, F, 24 },
		{ "4 int array", [](ProgramData& d, Tag t){ d.uniform4_array(t, 2, I); }, 0x3110, 2, I, 32 },
		{ "4 unsigned array", [](ProgramData& d, Tag t){ d.uniform4_array(t, 2, U); }, 0x3010, 2, U, 32 },
		{ "4 float array", [](ProgramData& d, Tag t){ d.uniform4_array(t, 2, F); }, 0x3310, 2, F, 32 },
		{ "matrix2 array", [](ProgramData& d, Tag t){ d.uniform_matrix2_array(t, 2, F); }, 0x5310, 2, F, 32 },
		{ "matrix3x2 array", [](ProgramData& d, Tag t){ d.uniform_matrix3x2_array(t, 2, F); }, 0x9318, 2, F, 48 },
		{ "matrix4x2 array", [](ProgramData& d, Tag t){ d.uniform_matrix4x2_array(t, 2, F); }, 0xD320, 2, F, 64 },
		{ "matrix2x3 array", [](ProgramData& d, Tag t){ d.uniform_matrix2x3_array(t, 2, F); }, 0x6318, 2, F, 48 },
		{ "matrix3 array", [](ProgramData& d, Tag t){ d.uniform_matrix3_array(t, 1, F); }, 0xA324, 1, F, 36 },
		{ "matrix4x3 array", [](ProgramData& d, Tag t){ d.uniform_matrix4x3_array(t, 1, F); }, 0xE330, 1, F, 48 },
		{ "matrix2x4 array", [](ProgramData& d, Tag t){ d.uniform_matrix2x4_array(t, 2, F); }, 0x7320, 2, F, 64 },
		{ "matrix3x4 array", [](ProgramData& d, Tag t){ d.uniform_matrix3x4_array(t, 1, F); }, 0xB330, 1, F, 48 },
		{ "matrix4 array", [](ProgramData& d, Tag t){ d.uniform_matrix4_array(t, 1, F); }, 0xF340, 1, F, 64 },
	};

	// All in one store, so that each setter also has to leave the others' bytes alone.
	ProgramData all;
	// Each row runs alone in a store of its own and, while there is room, again in the shared one.
	// The table has more rows than MAX_UNIFORMS, so the later ones, the array setters among them,
	// run only alone.
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.what);
		ProgramData d;
		c.set(d, Tag("u"));
		const Record* r = d.find_uniform(Tag("u"));
		ASSERT_TRUE(r);
		EXPECT_EQ(c.type, r->type);
		EXPECT_EQ(c.array_size, r->array_size);
		EXPECT_EQ(bytes_of(c.source, c.size), value_bytes(d, Tag("u")));
		if(all.get_uniform_tags().size()<ProgramData::MAX_UNIFORMS)
			c.set(all, Tag(c.what));
	}
	// Read back only after the last insertion, because a later setter could have damaged bytes
	// that were right when written. Rows that found no room are absent and skipped.
	for(const Case& c: cases)
	{
		if(all.find_uniform(Tag(c.what)))
		{
			EXPECT_EQ(bytes_of(c.source, c.size), value_bytes(all, Tag(c.what))) << c.what;
		}
	}
	expect_consistent(all);
}

TEST(ProgramData, GenerationCountsRoundsOfChanges)
{
	ProgramData d;
	EXPECT_EQ(0u, d.get_generation());
	EXPECT_EQ(0u, d.get_change_mask());
	d.uniform(Tag("a"), 1.0f);
	d.uniform(Tag("b"), 2);
	d.uniform(Tag("a"), 3.0f);
	// Until an apply takes the changes, they are one round.
	EXPECT_EQ(1u, d.get_generation());
	// Two tags were set, yet the mask is ALL and not a pair of bits: no program has taken anything
	// from this store.
	EXPECT_EQ(ProgramData::ALL, d.get_change_mask());
	// Setting "a" twice does not count as dynamic use, as no apply came between the two.
	EXPECT_FALSE(d.is_dynamic());
	EXPECT_EQ(3.0f, float_at(d, Tag("a"), 0));
}

TEST(ProgramData, ThirtyThirdTagIsRefused)
{
	ProgramData d;
	for(unsigned i=0; i<32; ++i)
		d.uniform(Tag("u"+std::to_string(i)), static_cast<int>(i));
	// Copies, not references, so that the comparisons after the refused calls are against the
	// earlier state.
	const std::vector<Tag> tags = d.get_uniform_tags();
	const std::vector<std::uint8_t> values = d.get_values();

	// The names so far run from u0 to u31, so this one is the 33rd. Both a single value and an
	// array are tried with it.
	Tag extra("u32");
	EXPECT_EQ("Tag("+std::to_string(extra.id)+")", error_text<Qor::GL::too_many_uniforms>([&]{ d.uniform(extra, 1.0f); }));
	EXPECT_EQ("Tag("+std::to_string(extra.id)+")",
		error_text<Qor::GL::too_many_uniforms>([&]{ d.uniform1_array(extra, 2, F); }));
	EXPECT_EQ(tags, d.get_uniform_tags());
	EXPECT_EQ(values, d.get_values());
	EXPECT_EQ(1u, d.get_generation());

	// The present ones can still change, arrays grow too.
	d.uniform(Tag("u7"), 70);
	// "u8" goes from one integer to three, 4 to 12 bytes. The limit counts records, not bytes, so
	// this works in a full store.
	d.uniform1_array(Tag("u8"), 3, I);
	EXPECT_EQ(bytes_of(I, 12), value_bytes(d, Tag("u8")));
	expect_consistent(d);
}

TEST(ProgramData, AnotherTypeOnATagIsRefused)
{
	struct Case
	{
		const char* what;
		std::function<void(ProgramData&)> set;
	};
	// The unsigned case has the same size as the stored int, 4 bytes, and is still refused: the
	// type codes (0x0004 and 0x0104) decide, not the sizes.
	const Case cases[] = {
		{ "float", [](ProgramData& d){ d.uniform(Tag("n"), 2.0f); } },
		{ "unsigned", [](ProgramData& d){ d.uniform(Tag("n"), 2u); } },
		{ "ivec2", [](ProgramData& d){ d.uniform(Tag("n"), 1, 2); } },
		{ "matrix", [](ProgramData& d){ d.uniform_matrix2(Tag("n"), F); } },
	};
	for(const Case& c: cases)
	{
		ProgramData d;
		d.uniform(Tag("n"), 7);
		// The matrix setter reports the same text as the plain ones.
		EXPECT_EQ("ProgramData::uniform", error_text<Qor::GL::invalid_operation>([&]{ c.set(d); })) << c.what;
		int kept = 0;
		// The only record starts at offset 0, so the first four bytes are its value.
		std::memcpy(&kept, d.get_values().data(), 4);
		EXPECT_EQ(7, kept) << c.what;
		EXPECT_EQ(4u, d.get_values().size()) << c.what;
	}
}

TEST(ProgramData, InsertionKeepsBytesInCreationOrder)
{
	ProgramData d;
	// Search for two tags on either side of "mid" in tag order.
	Tag mid("mid");
	std::string low_name;
	std::string high_name;
	// Ids are derived from the names and their order can't be told from the spelling, so names are
	// tried until there is one on each side. The first hit on a side is kept.
	for(unsigned i=0; low_name.empty() || high_name.empty(); ++i)
	{
		std::string n = "t"+std::to_string(i);
		if(Tag(n).id<mid.id && low_name.empty())
			low_name = n;
		if(Tag(n).id>mid.id && high_name.empty())
			high_name = n;
	}

	// Created in the order middle, high, low: the second goes behind the first record and the
	// third in front of both, which moves the indices of the records already there.
	d.uniform(mid, 1.0f);
	d.uniform(Tag(high_name), 2.0f);
	d.uniform(Tag(low_name), 3.0f);

	// The new first record takes index 0, but its bytes go to the end.
	EXPECT_EQ((std::vector<Tag>{ Tag(low_name), mid, Tag(high_name) }), d.get_uniform_tags());
	// Offsets 0, 4 and 8 follow the order of creation, although the tag order is low, middle,
	// high.
	EXPECT_EQ(0u, d.find_uniform(mid)->data_offset);
	EXPECT_EQ(4u, d.find_uniform(Tag(high_name))->data_offset);
	EXPECT_EQ(8u, d.find_uniform(Tag(low_name))->data_offset);
	EXPECT_EQ(ProgramData::ALL, d.get_change_mask());
	expect_consistent(d);
}

TEST(ProgramData, ArraysGrowButNeverShrink)
{
	ProgramData d;
	const float four[] = { 1, 2, 3, 4 };
	const float two[] = { 5, 6 };
	const float six[] = { 7, 8, 9, 10, 11, 12 };
	Tag arr("arr");
	Tag after("after");
	d.uniform1_array(arr, 4, four);
	d.uniform(after, 99.0f);
	EXPECT_EQ(16u, d.find_uniform(after)->data_offset);

	// Two values into an array of four replace the first two and leave the 3 and 4 behind them.
	d.uniform1_array(arr, 2, two);
	EXPECT_EQ(4u, d.find_uniform(arr)->array_size);
	const float replaced[] = { 5, 6, 3, 4 };
	EXPECT_EQ(bytes_of(replaced, 16), value_bytes(d, arr));

	// Growing from 4 to 6 elements adds 8 bytes, so the uniform behind the array moves from offset
	// 16 to 24 and must keep its 99.
	d.uniform1_array(arr, 6, six);
	EXPECT_EQ(6u, d.find_uniform(arr)->array_size);
	EXPECT_EQ(24u, d.find_uniform(arr)->data_size);
	EXPECT_EQ(bytes_of(six, 24), value_bytes(d, arr));
	EXPECT_EQ(24u, d.find_uniform(after)->data_offset);
	EXPECT_EQ(99.0f, float_at(d, after, 0));
	expect_consistent(d);

	// A plain setter on an array writes its first element only.
	d.uniform(arr, 0.5f);
	// The array keeps its six elements: the first becomes 0.5 and the second is still the 8 from
	// the last array call.
	EXPECT_EQ(6u, d.find_uniform(arr)->array_size);
	EXPECT_EQ(0.5f, float_at(d, arr, 0));
	EXPECT_EQ(8.0f, float_at(d, arr, 1));
}

TEST(ProgramData, GrowingAnArrayInTheMiddle)
{
	// Bytes behind the grown array move, bytes before it stay.
	ProgramData d;
	d.uniform(Tag("first"), 1);
	d.uniform1_array(Tag("arr"), 1, F);
	d.uniform(Tag("last"), 3);
	// The array grows from 4 to 12 bytes, so "last" moves from offset 8 to 16, while "first" stays
	// at 0.
	d.uniform1_array(Tag("arr"), 3, F);
	EXPECT_EQ(0u, d.find_uniform(Tag("first"))->data_offset);
	EXPECT_EQ(4u, d.find_uniform(Tag("arr"))->data_offset);
	EXPECT_EQ(16u, d.find_uniform(Tag("last"))->data_offset);
	EXPECT_EQ(bytes_of(F, 12), value_bytes(d, Tag("arr")));
	int last = 0;
	std::memcpy(&last, d.get_values().data()+16, 4);
	EXPECT_EQ(3, last);
	expect_consistent(d);
}

TEST(ProgramData, BadArgumentsAreRefused)
{
	ProgramData d;
	d.uniform(Tag("a"), 1.0f);
	const std::vector<std::uint8_t> values = d.get_values();
	struct Case
	{
		const char* what;
		std::function<void()> call;
	};
	// The last row asks for 0x4000000 matrices of 64 bytes, exactly 2^32 bytes, which would wrap
	// to 0 in 32 bits. The source holds a single matrix, so the refusal has to come before any
	// byte is read.
	const Case cases[] = {
		// An array of no elements would share its offset with the next uniform.
		{ "empty array", [&]{ d.uniform1_array(Tag("b"), 0, F); } },
		{ "empty array of a present tag", [&]{ d.uniform1_array(Tag("a"), 0, F); } },
		{ "type of no size", [&]{ d.add_uniform(Tag("b"), static_cast<Qor::GL::DataType>(0x300), 1, F); } },
		{ "no bytes", [&]{ d.add_uniform(Tag("b"), Qor::GL::FLOAT, 1, nullptr); } },
		{ "beyond 32-bit offsets", [&]{ d.add_uniform(Tag("b"), Qor::GL::FLOAT_MAT4, 0x4000000, F); } },
	};
	// The text names add_uniform even for the array setter, which passes its arguments on to it.
	// All calls run on the same store, so anything one of them left behind would show in the two
	// checks after the loop.
	for(const Case& c: cases)
		EXPECT_EQ("ProgramData::add_uniform", error_text<std::invalid_argument>(c.call)) << c.what;
	EXPECT_EQ(std::vector<Tag>{ Tag("a") }, d.get_uniform_tags());
	EXPECT_EQ(values, d.get_values());
}

TEST(ProgramData, MoveLeavesTheSourceEmpty)
{
	ProgramData src;
	src.uniform(Tag("a"), 1.0f);
	src.uniform1_array(Tag("b"), 3, I);

	ProgramData dst(std::move(src));
	std::vector<Tag> both{ Tag("a"), Tag("b") };
	// The store lists tags by id, and which of the two names has the lower id isn't evident, so
	// the expected list is sorted too.
	std::sort(both.begin(), both.end());
	EXPECT_EQ(both, dst.get_uniform_tags());
	EXPECT_EQ(bytes_of(I, 12), value_bytes(dst, Tag("b")));
	// The target takes over the round already begun, and with its mask at ALL every value still
	// counts as changed.
	EXPECT_EQ(1u, dst.get_generation());
	EXPECT_EQ(ProgramData::ALL, dst.get_change_mask());
	EXPECT_FALSE(dst.is_dynamic());
	EXPECT_TRUE(src.get_uniform_tags().empty());
	EXPECT_TRUE(src.get_values().empty());
	EXPECT_FALSE(src.find_uniform(Tag("a")));

	// The emptied source is usable, and its next change is a new round.
	src.uniform(Tag("c"), 2);
	// The source keeps its count of 1 through the move but has no pending changes left, so this
	// setter opens round 2 instead of joining the first.
	EXPECT_EQ(2u, src.get_generation());
	expect_consistent(src);

	ProgramData assigned;
	assigned.uniform(Tag("z"), 5);
	// Assignment replaces the target's content and does not merge: "z" is gone afterwards.
	assigned = std::move(dst);
	EXPECT_EQ(bytes_of(I, 12), value_bytes(assigned, Tag("b")));
	EXPECT_FALSE(assigned.find_uniform(Tag("z")));
	EXPECT_TRUE(dst.get_values().empty());
}

TEST(ProgramData, RemoveClosesTheGap)
{
	ProgramData d;
	d.uniform(Tag("a"), 1);
	d.uniform1_array(Tag("b"), 2, F);
	d.uniform(Tag("c"), 3);

	// An absent tag changes nothing, not even the generation.
	const std::uint32_t gen = d.get_generation();
	d.remove_uniform(Tag("absent"));
	EXPECT_EQ(gen, d.get_generation());
	EXPECT_EQ(3u, d.get_uniform_tags().size());

	// Offsets before this are 0, 4 and 12. Taking out the 8 bytes of "b" leaves 8 of the 16 and
	// moves "c" from 12 to 4, with its value intact.
	d.remove_uniform(Tag("b"));
	EXPECT_FALSE(d.find_uniform(Tag("b")));
	EXPECT_EQ(8u, d.get_values().size());
	EXPECT_EQ(4u, d.find_uniform(Tag("c"))->data_offset);
	int c = 0;
	std::memcpy(&c, d.get_values().data()+4, 4);
	EXPECT_EQ(3, c);
	expect_consistent(d);

	d.remove_uniform(Tag("a"));
	d.remove_uniform(Tag("c"));
	EXPECT_TRUE(d.get_uniform_tags().empty());
	EXPECT_TRUE(d.get_values().empty());

	// The tag can come back with another type.
	d.uniform(Tag("b"), 2.0f);
	EXPECT_EQ(Qor::GL::FLOAT, d.find_uniform(Tag("b"))->type);
}

TEST(ProgramData, Copies)
{
	ProgramData src;
	src.uniform(Tag("f"), 1.5f);
	src.uniform3_array(Tag("v"), 2, F);
	src.uniform(Tag("m"), Qor::GL::Matrix(F));

	ProgramData one;
	// Copies the record with its type and both elements, 24 bytes, and nothing else from the
	// source.
	one.copy_uniform(src, Tag("v"));
	EXPECT_EQ(std::vector<Tag>{ Tag("v") }, one.get_uniform_tags());
	EXPECT_EQ(Qor::GL::FLOAT_VEC3, one.find_uniform(Tag("v"))->type);
	EXPECT_EQ(value_bytes(src, Tag("v")), value_bytes(one, Tag("v")));

	Tag missing("missing");
	// Only the kind of error matters here, so the check accepts any message as long as something
	// was thrown.
	EXPECT_NE("<no error>", error_text<Qor::key_error>([&]{ one.copy_uniform(src, missing); }));
	EXPECT_EQ(1u, one.get_uniform_tags().size());

	ProgramData all;
	all.uniform(Tag("f"), 9.0f);
	// "f" is a float in both stores, so its 9.0 is overwritten by 1.5, and the missing tags are
	// added.
	all.copy_uniforms(src);
	EXPECT_EQ(src.get_uniform_tags(), all.get_uniform_tags());
	for(Tag t: src.get_uniform_tags())
		EXPECT_EQ(value_bytes(src, t), value_bytes(all, t));
	expect_consistent(all);

	// Copying from itself is harmless.
	all.copy_uniforms(all);
	all.copy_uniform(all, Tag("m"));
	EXPECT_EQ(bytes_of(F, 64), value_bytes(all, Tag("m")));

	// A type clash stops the copy with the setter's error.
	ProgramData clash;
	// An int under "f" here meets a float in the source. What happened to the other tags before
	// the error is not checked.
	clash.uniform(Tag("f"), 1);
	EXPECT_EQ("ProgramData::uniform", error_text<Qor::GL::invalid_operation>([&]{ clash.copy_uniforms(src); }));
}

TEST(ProgramData, TagsComeInUnsignedOrder)
{
	ProgramData d;
	std::vector<Tag> made;
	for(unsigned i=0; i<20; ++i)
	{
		made.push_back(Tag("name"+std::to_string(i*7)));
		d.uniform(made.back(), static_cast<int>(i));
	}
	// Sorted by the tags' own comparison, which must agree with the store's order. A signed
	// comparison of ids would put those from 0x80000000 up ahead of the small ones, so the names
	// have to include such an id for the test to notice.
	std::sort(made.begin(), made.end());
	EXPECT_EQ(made, d.get_uniform_tags());
	// The ordering includes tags with the top bit set.
	EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](Tag t){ return t.id>=0x80000000u; }));
	expect_consistent(d);
}
