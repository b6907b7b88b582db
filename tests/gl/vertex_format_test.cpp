/*
 * Covers the text names, packed codes and combination rules of vertex attributes, the layouts
 * built from them, and the names of primitive types. Attributes are read from text, split into
 * fields, given another component type or index, and then joined by comma operators into a
 * VertexFormat whose stride and offsets are checked. Refused input is checked by its exact error
 * text, and for formats also by the operand staying unchanged. No GL device is needed.
 */
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/lexical_cast.h"
#include "gl/error.h"
#include "gl/primitive_type.h"
#include "gl/vertex_format.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::lexical_cast;
using QorTest::error_text;

TEST(VertexAttribute, ReadFromText)
{
	// In a code, the semantic is the value shifted right by 10, bit 3 is the integer flag and the
	// low three bits are the component count. TEXCOORD2_1 is 0x1DC2, which gives semantic 7 and
	// two components.
	struct Row { const char* text; unsigned code; const char* written; };
	const Row rows[] =
	{
		{ "VERTEX2", 0x01C2, "VERTEX2" },
		{ "VERTEX3", 0x01C3, "VERTEX3" },
		{ "VERTEX4", 0x01C4, "VERTEX4" },
		{ "COLOR3", 0x05C3, "COLOR3" },
		{ "COLOR4_UBYTE", 0x0414, "COLOR4_UBYTE" },
		{ "COLOR4_U", 0x0414, "COLOR4_UBYTE" },
		{ "NORMAL3", 0x09C3, "NORMAL3" },
		{ "NORMAL3_SHORT", 0x08A3, "NORMAL3_SHORT" },
		{ "NORMAL3_S", 0x08A3, "NORMAL3_SHORT" },
		{ "TANGENT3", 0x0DC3, "TANGENT3" },
		{ "GROUP4", 0x10CC, "GROUP4" },
		{ "GROUP_I2", 0x10CA, "GROUP2" },
		{ "GROUP4_UBYTE", 0x101C, "GROUP4_UBYTE" },
		{ "WEIGHT1", 0x15C1, "WEIGHT1" },
		{ "WEIGHT4_US", 0x1424, "WEIGHT4_USHORT" },
		{ "TEXCOORD1", 0x19C1, "TEXCOORD1" },
		{ "TEXCOORD2_USHORT", 0x1822, "TEXCOORD2_USHORT" },
		{ "TEXCOORD2_1", 0x1DC2, "TEXCOORD2_1" },
		{ "TEXCOORD2_1_USHORT", 0x1C22, "TEXCOORD2_1_USHORT" },
		{ "TEXCOORD2_USHORT_1", 0x1C22, "TEXCOORD2_1_USHORT" },
		{ "TEXCOORD4_3", 0x25C4, "TEXCOORD4_3" },
		{ "TEXCOORD2_0", 0x19C2, "TEXCOORD2" },
		{ "GENERIC4_3", 0x35C4, "GENERIC4_3" },
		{ "GENERIC1_51", 0xF5C1, "GENERIC1_51" },
		{ "GENERIC_I4", 0x29CC, "GENERIC_I4" },
		{ "GENERIC_I4_INT", 0x28CC, "GENERIC_I4_INT" },
		{ "GENERIC_I1_UI", 0x2849, "GENERIC_I1_UINT" },
		{ "GENERIC2_B", 0x2892, "GENERIC2_BYTE" },
		{ "GENERIC3_F", 0x29C3, "GENERIC3" },
		{ "PADDING2", 0xF812, "PADDING2" },
		{ "PADDING4_FLOAT", 0xF9C4, "PADDING4_FLOAT" }
	};
	// Writing does not always return the text that was read: short type names are spelled out, the
	// index moves before the type, index 0 is dropped, and a type that is the default for the name
	// is left out.
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		VertexAttribute a = lexical_cast<VertexAttribute>(r.text);
		EXPECT_EQ(r.code, a);
		EXPECT_EQ(r.written, lexical_cast<std::string>(a));
	}
}

TEST(VertexAttribute, UnreadableText)
{
	// Near misses must fail as a whole rather than be read in part. TEXCOORD2_4 and GENERIC4_52
	// are the first indices past their ranges, and 4294967297 would pass as 1 if it were cut to 32
	// bits.
	const char* texts[] =
	{
		"VERTEX1", "VERTEX5", "NORMAL4", "vertex3", "VERTEX3_", "COLOR4_UBYTEX", "COLOR4__UBYTE",
		"TEXCOORD2_4", "GENERIC4_53", "GENERIC4_52", "GENERIC_I4_FLOAT", "GROUP4_F", "VERTEX3_1",
		"TEXCOORD2_1_1", "VERTEX32", "VERTEX", "VERTEX_I", "", "TEXCOORD2_4294967297", "COLOR4_X",
		"VERTEX3 ", "RAW_ATTRIB4"
	};
	for(const char* t: texts)
		EXPECT_EQ(std::string("conversion of '")+t+"' to VertexAttribute",
			error_text<Qor::lexical_error>([&]{ lexical_cast<VertexAttribute>(t); }));
}

TEST(VertexAttribute, CodesWithoutName)
{
	// Codes that have no name are written as bare hexadecimal without leading zeros.
	EXPECT_EQ("VertexAttribute(0xfdc4)", lexical_cast<std::string>(RAW_ATTRIB4));
	// A GROUP without the integer flag cannot be written as text.
	EXPECT_EQ("VertexAttribute(0x10c4)", lexical_cast<std::string>(static_cast<VertexAttribute>(0x10C4)));
	EXPECT_EQ("VertexAttribute(0x1a2)", lexical_cast<std::string>(make_typed_attribute(VERTEX2, HALF_FLOAT)));
}

TEST(VertexAttribute, Fields)
{
	VertexAttribute color = lexical_cast<VertexAttribute>("COLOR4_UBYTE");
	EXPECT_EQ(1u, get_attribute_semantic(color));
	EXPECT_EQ(4u, get_attribute_component_count(color));
	EXPECT_EQ(UNSIGNED_BYTE, get_attribute_component_type(color));
	// The size is in bytes: four components of one byte each.
	EXPECT_EQ(4u, get_attribute_size(color));
	EXPECT_EQ(FLOAT, get_attribute_component_type(VERTEX3));
	// Groups are integer attributes, so without an explicit type their components are INT and not
	// FLOAT.
	EXPECT_EQ(INT, get_attribute_component_type(GROUP2));
	EXPECT_TRUE(is_integer_attribute(GROUP2));
	EXPECT_TRUE(is_padding(PADDING3));
	EXPECT_FALSE(is_padding(GENERIC3));
}

TEST(VertexAttribute, TypedAndIndexed)
{
	// Only the component type changes; semantic, count and integer flag are kept.
	EXPECT_EQ(0x101C, make_typed_attribute(GROUP4, UNSIGNED_BYTE));
	EXPECT_EQ(0x0414, make_typed_attribute(COLOR4, UNSIGNED_BYTE));
	EXPECT_EQ(COLOR4, make_typed_attribute(make_typed_attribute(COLOR4, SHORT), FLOAT));
	// Texture-coordinate sets start at semantic 6 and generics at 10, so set 3 is 9 and generic 51
	// is 61. A raw attribute takes the index itself as its semantic: 20<<10 is 0x5000, the upper
	// part of 0x51C4.
	EXPECT_EQ(9u, get_attribute_semantic(make_indexed_attribute(TEXCOORD2, 3)));
	EXPECT_EQ(0x51C4, make_indexed_attribute(RAW_ATTRIB4, 20));
	EXPECT_EQ(61u, get_attribute_semantic(make_indexed_attribute(GENERIC1, 51)));

	// Vector, matrix, sampler and double types are refused, as is a value that names no type.
	const DataType refused_types[] = { FLOAT_VEC2, FLOAT_MAT4, SAMPLER_2D, DOUBLE, static_cast<DataType>(3) };
	for(DataType t: refused_types)
		EXPECT_EQ("make_typed_attribute", error_text<std::invalid_argument>([&]{ make_typed_attribute(VERTEX3, t); })) << t;
	// An attribute with the integer flag cannot take a floating-point type.
	EXPECT_EQ("make_typed_attribute", error_text<std::invalid_argument>([]{ make_typed_attribute(GROUP4, FLOAT); }));
	EXPECT_EQ("make_typed_attribute", error_text<std::invalid_argument>([]{ make_typed_attribute(GROUP4, HALF_FLOAT); }));

	// Indices that would run into padding (semantic 62) or past the last semantic.
	struct Range { VertexAttribute a; unsigned n; };
	// Texture-coordinate set 4 would be semantic 10, which already belongs to the generics. The
	// largest unsigned index checks that the sum does not wrap into range.
	const Range out_of_range[] = { { TEXCOORD2, 4 }, { GENERIC4, 52 }, { RAW_ATTRIB4, 62 }, { RAW_ATTRIB4, 0xFFFFFFFF } };
	for(const Range& r: out_of_range)
		EXPECT_EQ("make_indexed_attribute", error_text<std::out_of_range>([&]{ make_indexed_attribute(r.a, r.n); })) << r.n;
	// Only the unindexed form can be given an index. An attribute that already has index 1 is
	// refused, even when asked for index 0.
	const VertexAttribute unindexable[] = { VERTEX3, COLOR4, PADDING1, make_indexed_attribute(TEXCOORD2, 1),
		make_indexed_attribute(GENERIC1, 1) };
	for(VertexAttribute a: unindexable)
		EXPECT_EQ("make_indexed_attribute", error_text<std::invalid_argument>([&]{ make_indexed_attribute(a, 0); })) << a;
}

TEST(VertexFormat, StrideAndOffsets)
{
	VertexAttribute color_ub = lexical_cast<VertexAttribute>("COLOR4_UBYTE");
	// Attributes are packed in the order written, at 0, 12, 24 and 28, for a stride of 12+12+4+8 =
	// 36.
	VertexFormat fmt = (VERTEX3, NORMAL3, color_ub, TEXCOORD2);
	EXPECT_EQ(4u, fmt.size());
	EXPECT_EQ(36u, fmt.stride());
	EXPECT_EQ(0, fmt.offset(VERTEX3));
	// A lookup matches on semantic and component type and accepts fewer components than are
	// stored. VERTEX2 is therefore found inside VERTEX3, but VERTEX4 is not.
	EXPECT_EQ(0, fmt.offset(VERTEX2));
	EXPECT_EQ(-1, fmt.offset(VERTEX4));
	EXPECT_EQ(12, fmt.offset(NORMAL3));
	EXPECT_EQ(24, fmt.offset(color_ub));
	// The stored colour is made of bytes, so the float colour does not match it.
	EXPECT_EQ(-1, fmt.offset(COLOR4));
	EXPECT_EQ(28, fmt.offset(TEXCOORD2));
	EXPECT_EQ(28, fmt.offset(TEXCOORD1));
	EXPECT_EQ(-1, fmt.offset(TEXCOORD3));
	EXPECT_EQ(-1, fmt.offset(TANGENT3));
	// The integer flag is not compared.
	EXPECT_EQ(12, fmt.offset(static_cast<VertexAttribute>(NORMAL3|8)));

	VertexFormat empty;
	EXPECT_EQ(0u, empty.stride());
	EXPECT_EQ(-1, empty.offset(VERTEX3));
	EXPECT_EQ(-1, empty.offset(PADDING1));
}

TEST(VertexFormat, CommaOperators)
{
	// Instance transforms: three rows of four floats at consecutive locations.
	VertexFormat inst = (VertexFormat(RAW_ATTRIB4), 5u, RAW_ATTRIB4, 6u, RAW_ATTRIB4, 7u);
	// A number after the comma re-indexes the last attribute and adds none, so six operands give
	// three attributes.
	ASSERT_EQ(3u, inst.size());
	EXPECT_EQ(5u, get_attribute_semantic(inst[0]));
	EXPECT_EQ(7u, get_attribute_semantic(inst[2]));
	EXPECT_EQ(48u, inst.stride());

	// A data type after the comma retypes the last attribute only. The stride is 12+4+4 = 20.
	VertexFormat typed = (VERTEX3, TEXCOORD2, UNSIGNED_SHORT, COLOR4, UNSIGNED_BYTE);
	EXPECT_EQ(lexical_cast<VertexAttribute>("TEXCOORD2_USHORT"), typed[1]);
	EXPECT_EQ(lexical_cast<VertexAttribute>("COLOR4_UBYTE"), typed[2]);
	EXPECT_EQ(20u, typed.stride());
	EXPECT_EQ(typed, (VERTEX3, TEXCOORD2, UNSIGNED_SHORT, COLOR4, UNSIGNED_BYTE));
	EXPECT_NE(typed, (VERTEX3, TEXCOORD2, UNSIGNED_SHORT, COLOR4));

	VertexFormat full;
	// Each round appends one GENERIC1 and then moves it to index i.
	for(unsigned i=0; i<VertexFormat::MAX_ATTRIBUTES; ++i)
		full = (full, GENERIC1, i);
	EXPECT_EQ(15u, full.size());
	// The operator throws before the assignment takes place, so the format still has its 15
	// attributes.
	EXPECT_EQ("VertexFormat::operator,", error_text<invalid_operation>([&]{ full = (full, VERTEX3); }));
	EXPECT_EQ(15u, full.size());
	EXPECT_EQ(GENERIC1, full[0]);

	VertexFormat none;
	// An empty format has no last attribute for a type or an index to change.
	EXPECT_EQ("VertexFormat::operator,", error_text<invalid_operation>([&]{ (none, FLOAT); }));
	EXPECT_EQ("VertexFormat::operator,", error_text<invalid_operation>([&]{ (none, 1u); }));

	// A failed retype leaves the operand as it was.
	VertexFormat group = GROUP4;
	EXPECT_THROW((group, FLOAT), std::invalid_argument);
	EXPECT_EQ(GROUP4, group[0]);
}

TEST(PrimitiveType, Names)
{
	// The names stand in the order of the enumeration values 0 to 6, so the loop index serves as
	// the expected value.
	const char* names[] = { "POINTS", "LINES", "LINE_STRIP", "TRIANGLES", "TRIANGLE_STRIP", "TRIANGLE_FAN", "PATCHES" };
	for(unsigned i=0; i<7; ++i)
	{
		EXPECT_EQ(i, lexical_cast<PrimitiveType>(names[i]));
		EXPECT_EQ(names[i], lexical_cast<std::string>(static_cast<PrimitiveType>(i)));
	}
	// Names are case-sensitive.
	EXPECT_EQ("conversion of 'triangles' to PrimitiveType",
		error_text<Qor::lexical_error>([]{ lexical_cast<PrimitiveType>("triangles"); }));
	EXPECT_EQ("PrimitiveType(0x9)", lexical_cast<std::string>(static_cast<PrimitiveType>(9)));
}
