/*
 * Compares the sizes, offsets, strides and location counts that the compiler's visitors compute
 * with glslang's reflection or with fixed numbers. For blocks, one member list takes two paths:
 * glslang's printed reflection is parsed into a BlockLayout, and the declarations parsed by the
 * compiler are placed one by one into another. The two are then matched by member name. The
 * remaining tests cover types outside blocks, arrays whose size overflows, and the locations taken
 * by shader inputs.
 */
#include <cstdio>
#include <map>
#include <regex>
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/sl/analysis/reflect.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

const char inner_struct[] = "struct Inner { vec3 a; float b; mat2 m; };\n";
const char members[] = "{ vec3 v; mat2 m2; mat3 m3; mat4x3 m43; float f4[4]; vec2 v23[3]; Inner inner; Inner inners[2]; mat3x2 m32; "
	"layout(row_major) mat3x2 r32; float r1; layout(row_major) mat2x4 r24; layout(row_major) mat4x3 r43; float last; }";
// Has to name every member of the block above, because both the expression that reads them and the
// expected entry count are made from this list.
const char* const member_names[] = { "v", "m2", "m3", "m43", "f4", "v23", "inner", "inners", "m32", "r32", "r1", "r24", "r43", "last" };
const char* const inner_names[] = { "a", "b", "m" };

/** Offset, array stride (0 when none) by member name, and the block size. */
struct BlockLayout
{
	std::map<std::string, std::pair<unsigned, unsigned>> members;
	unsigned size = 0;
};

// Parses the reflection text line by line into layouts keyed by block name. Lines that fit neither
// pattern are skipped, so block names have to be a single capital letter and member names lower
// case letters and digits.
std::map<std::string, BlockLayout> glslang_layouts(const std::string& text)
{
	std::string output = run_glslang("-l -q", text);

	std::map<std::string, BlockLayout> layouts;
	// The groups are the block, the member, an optional field with its dot, and the offset:
	// "U.inner.b" splits into "U", "inner" and ".b".
	static const std::regex member_line("^([A-Z])\\.([a-z0-9]+)(\\.[a-z]+)?: offset ([0-9]+),.*");
	static const std::regex stride("(topLevelArrayStride|arrayStride) ([0-9]+)");
	static const std::regex block_line("^([A-Z]): offset -1, type ffffffff, size ([0-9]+),.*");
	std::istringstream lines(output);
	for(std::string line; std::getline(lines, line); )
	{
		std::smatch m;
		if(std::regex_match(line, m, block_line))
			layouts[m[1]].size = std::stoul(m[2]);
		else if(std::regex_match(line, m, member_line))
		{
			unsigned offset = std::stoul(m[4]);
			std::string name = m[2].str()+m[3].str();
			std::smatch s;
			unsigned array_stride = (std::regex_search(line, s, stride) ? std::stoul(s[2]) : 0);
			auto& entry = layouts[m[1]].members[m[2]];
			// A struct is seen only through its fields. Its own entry takes the offset of the
			// field "a", which comes first and so starts where the struct does; the lines of later
			// fields leave that entry alone.
			if(!m[3].length() || m[3].str()=="."+std::string(inner_names[0]))
				entry = { offset, array_stride };
			// Fields get entries of their own, such as "inner.b", for this one member, which
			// matches place_members going down only into structs that are not arrays.
			if(m[2].str()=="inner")
				layouts[m[1]].members[name] = { offset, array_stride };
		}
	}
	return layouts;
}

/** The members of a struct placed one after the other under a rule, as
offset and array stride by name. */
void place_members(StructDeclaration& strct, MemoryRequirementsCalculator::Rule rule, const std::string& prefix, unsigned base, BlockLayout& layout)
{
	unsigned end = 0;
	for(const auto& s: strct.members.body)
	{
		// The cast is unchecked, so a struct body given to this function may hold nothing but
		// variable declarations.
		auto& member = static_cast<VariableDeclaration&>(*s);
		MemoryRequirementsCalculator calc(rule);
		member.visit(calc);
		// Rounds the end of the previous member up to the alignment by integer division: an end of
		// 12 with alignment 16 gives (12+15)/16*16 = 16, while alignment 4 leaves it at 12.
		unsigned offset = (end+calc.alignment-1)/calc.alignment*calc.alignment;
		end = offset+calc.size;

		unsigned stride = 0;
		if(member.array)
		{
			// The element type is measured without the array, and the stride is its size rounded
			// up to its alignment: a vec3 of size 12 and alignment 16 gives 16.
			MemoryRequirementsCalculator element(rule);
			member.type_declaration->visit(element);
			stride = (element.size+element.alignment-1)/element.alignment*element.alignment;
		}
		layout.members[prefix+member.name] = { base+offset, stride };
		// The base passed down makes the nested offsets count from the start of the block, as
		// glslang's do.
		if(auto* nested = dynamic_cast<StructDeclaration*>(member.type_declaration); nested && !member.array)
			place_members(*nested, rule, prefix+member.name+".", base+offset, layout);
	}
}

}

TEST(MemoryRequirements, BlockLayoutsAgreeWithGlslang)
{
	struct Row { const char* ours; const char* glsl; MemoryRequirementsCalculator::Rule rule; };
	// The last two rows leave the layout out of our source, so the default has to be chosen from
	// the interface: std140 for a uniform block and std430 for a buffer. glslang's text names the
	// same rule outright.
	const Row rows[] =
	{
		{ "layout(std140) uniform", "layout(std140, binding=0) uniform", MemoryRequirementsCalculator::STD140 },
		{ "layout(std430) buffer", "layout(std430, binding=0) buffer", MemoryRequirementsCalculator::STD430 },
		{ "uniform", "layout(std140, binding=0) uniform", MemoryRequirementsCalculator::STD140 },
		{ "buffer", "layout(std430, binding=0) buffer", MemoryRequirementsCalculator::STD430 }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.ours);
		// Builds a sum that reads every member, so that all are in use and glslang reports them.
		// For "f4" it adds "float(u.f4[3])", and for "inner" one term for each of its three
		// fields.
		std::string uses;
		for(const char* name: member_names)
			uses += format(" + float(u.%s%s)", name,
				std::string(name)=="inner" ? ".a.x + u.inner.b + u.inner.m[0].x" : std::string(name)=="inners" ? "[1].a.x" :
				std::string(name).compare(0, 1, "m")==0 ? "[0].x" : std::string(name)=="f4" ? "[3]" : std::string(name)=="last" || std::string(name)=="r1" ? "" : "[0].x");
		BlockLayout expected = glslang_layouts(format("#version 450\n%s%s U %s u;\nout vec4 o;\nvoid main() { o = vec4(0.0%s); }\n",
			inner_struct, row.glsl, members, uses))["U"];
		// 14 members and 3 fields of inner make 17 entries. Fewer would mean that a line of the
		// reflection was not understood, and the loop below would then pass over that member.
		ASSERT_EQ(std::size(member_names)+std::size(inner_names), expected.members.size());

		ResolvedSource src(format("%s%s U %s u;\n#pragma QOR stage(fragment)\nvoid main() { }\n", inner_struct, row.ours, members));
		VariableDeclaration& block = src.get_variable("u");
		ASSERT_TRUE(block.block_declaration);
		EXPECT_EQ(row.rule, MemoryRequirementsCalculator::get_block_rule(block));
		// No rule is given here, yet the size has to agree for the std140 and the std430 rows
		// alike.
		MemoryRequirementsCalculator calc;
		block.visit(calc);
		EXPECT_EQ(expected.size, calc.size);

		BlockLayout ours;
		place_members(*block.block_declaration, row.rule, "", 0, ours);
		for(const auto& kv: expected.members)
		{
			SCOPED_TRACE(kv.first);
			EXPECT_EQ(kv.second.first, ours.members[kv.first].first);
			// Zero means that glslang printed no stride for the member.
			if(kv.second.second)
			{
				EXPECT_EQ(kv.second.second, ours.members[kv.first].second);
			}
		}
	}
}

// std140 rounds every array element up to a vec4; std430 keeps the element's
// own size.  The element stride as the calculator gives it, against glslang.
TEST(MemoryRequirements, ArrayStridesOfSmallElements)
{
	struct Row { const char* rule; MemoryRequirementsCalculator::Rule ours; unsigned strides[4]; };
	const Row rows[] =
	{
		{ "std140", MemoryRequirementsCalculator::STD140, { 16, 16, 16, 16 } },
		{ "std430", MemoryRequirementsCalculator::STD430, { 4, 4, 8, 16 } }
	};
	const char* const names[] = { "f", "i", "v2", "v3" };
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.rule);
		const char members[] = "U { float f[3]; int i[3]; vec2 v2[3]; vec3 v3[3]; } u;\n";
		const std::string block = format("layout(%s) buffer %s", row.rule, members);
		BlockLayout expected = glslang_layouts(format("#version 450\nlayout(%s, binding=0) buffer %s", row.rule, members)+
			"out vec4 o;\nvoid main() { o = vec4(u.f[2] + float(u.i[2]) + u.v2[2].x + u.v3[2].x); }\n")["U"];
		ResolvedSource src(block+"#pragma QOR stage(fragment)\nvoid main() { }\n");
		BlockLayout ours;
		place_members(*src.get_variable("u").block_declaration, row.ours, "", 0, ours);
		// Both sides are held to the fixed strides as well as to each other, so an error shared by
		// the parsing and the placing would still show.
		for(unsigned i=0; i<4; ++i)
		{
			SCOPED_TRACE(names[i]);
			EXPECT_EQ(row.strides[i], expected.members[names[i]].second);
			EXPECT_EQ(row.strides[i], ours.members[names[i]].second);
			EXPECT_EQ(expected.members[names[i]].first, ours.members[names[i]].first);
		}
	}
}

TEST(MemoryRequirements, TypesOutsideBlocksAndHugeArrays)
{
	ResolvedSource src("struct A { vec3 v; float f; };\nstruct B { mat3 m; float f; };\n"
		"vec3 v3; mat3 m3; mat4 m4; mat2 m2; mat4 huge[1000000000]; A a; B b;\n"
		"#pragma QOR stage(fragment)\nvoid main() { }\n");
	struct Row { const char* name; unsigned size; unsigned alignment; };
	// In "a" the float fits at offset 12, behind the vec3, for 16 in all. In "b" it follows the 48
	// bytes of the mat3 and ends at 52, which rounds up to 64. "huge" would need 64 times
	// 1000000000 bytes, more than 32 bits hold, so its size stops at the largest unsigned value.
	const Row rows[] =
	{
		{ "v3", 12, 16 },
		{ "m3", 48, 16 },
		{ "m4", 64, 16 },
		{ "m2", 16, 8 },
		{ "a", 16, 16 },
		{ "b", 64, 16 },
		{ "huge", 0xFFFFFFFFU, 16 }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.name);
		MemoryRequirementsCalculator calc;
		src.get_variable(row.name).visit(calc);
		EXPECT_EQ(row.size, calc.size);
		EXPECT_EQ(row.alignment, calc.alignment);
	}

	// Four locations for each of the 1000000000 matrices also pass the range of an int, and the
	// count stops at its maximum.
	LocationCounter counter;
	src.get_variable("huge").visit(counter);
	EXPECT_EQ(0x7FFFFFFF, counter.count);
}

TEST(LocationCounter, LocationsOfTypesAndDeclarations)
{
	ResolvedSource src("struct S { vec3 v; float f[2]; };\n"
		"#pragma QOR stage(vertex)\nin mat4 m4; in mat2x3 m23; in vec4 v4s[3]; in S s; in float unsized[]; in mat4 ms[2];\nvoid main() { }\n");
	struct Row { const char* name; int count; };
	// A matrix takes one location per column, so "m23" has 2 and "ms" 2*4 = 8. In "s" the vec3
	// takes one and the two floats one each. An array without a size counts as one element.
	const Row rows[] = { { "m4", 4 }, { "m23", 2 }, { "v4s", 3 }, { "s", 3 }, { "unsized", 1 }, { "ms", 8 } };
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.name);
		LocationCounter counter;
		src.get_variable(row.name, Stage::VERTEX).visit(counter);
		EXPECT_EQ(row.count, counter.count);
	}
}
