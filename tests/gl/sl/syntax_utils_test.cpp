/*
 * Checks the helpers that work on syntax trees: finding unused names, following types to their
 * base, reading and adding layout qualifiers, and recognising parameters and operators that write.
 * It also covers assignment targets, which describe a part of a variable as a chain of steps
 * packed into small entries. The tests for ordering and overlap build on that packing, with the
 * kind of step in the top two bits of an entry and the index in the low six.
 */
#include <gtest/gtest.h>
#include "gl/sl/fresh_names.h"
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"
#include "tests/gl/sl/parse_text.h"

using namespace Qor::GL::SL;
using Target = Assignment::Target;

// A fresh name is free in every scope of the stage, so it can go anywhere.
TEST(SyntaxUtilsTest, FreshNames)
{
	Module module;
	// A '!' in the returned text ends the test here, before the module is used.
	ASSERT_EQ(std::string::npos, parse_text("struct S { int m; };\nint g;\nlayout(std430) buffer B { int member; };\n"
		"int f(int p) { int l = p; if(p > 0) { int inner = l; l = inner; } return l; }\n", &module).find('!'));
	FreshNames names(module.shared);
	// The list has a name from each kind of place: struct, block, members, function, parameter,
	// and locals at two depths. As they are taken, the first free suffix is 1.
	for(const char* taken: { "S", "m", "g", "B", "member", "f", "p", "l", "inner" })
		EXPECT_EQ(std::string(taken)+"_1", names.get(taken));
	// A name once given is held, made ones as well.
	EXPECT_EQ("free", names.get("free"));
	EXPECT_EQ("free_1", names.get("free"));
	// The loop above has already given out l_1, so the search goes on to 2.
	EXPECT_EQ("l_2", names.get("l"));
	// A name that ends in a number is not counted up; the suffix is added to the whole of it.
	EXPECT_EQ("l_1_1", names.get("l_1"));
	// GLSL reserves names that begin with gl_, so such a name is changed even though nothing has
	// taken it.
	EXPECT_EQ("_gl_x", names.get("gl_x"));
	EXPECT_TRUE(names.is_taken("inner_1"));
	EXPECT_FALSE(names.is_taken("inner_2"));
}

// Only the variables of the block and its parents count.
TEST(SyntaxUtilsTest, UnusedVariableName)
{
	VariableDeclaration decl;
	Block parent;
	Block block;
	Block sibling;
	block.parent = &parent;
	sibling.parent = &parent;
	block.variables["tmp"] = &decl;
	parent.variables["tmp_1"] = &decl;
	// From block, tmp is taken by itself and tmp_1 by its parent, which leaves tmp_2. The sibling
	// sees the parent but not block, so tmp is free there.
	const struct { const Block* block; const char* expected; } cases[] = {
		{ &block, "tmp_2" },
		{ &sibling, "tmp" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.expected, get_unused_variable_name(*c.block, "tmp"));
}

TEST(SyntaxUtilsTest, UltimateBaseType)
{
	StructDeclaration light;
	BasicTypeDeclaration array;
	array.kind = BasicTypeDeclaration::ARRAY;
	array.base_type = &light;
	BasicTypeDeclaration alias;
	alias.base_type = &array;
	BasicTypeDeclaration float_type;
	float_type.kind = BasicTypeDeclaration::FLOAT;
	BasicTypeDeclaration float_alias;
	float_alias.base_type = &float_type;

	// Two links are followed here, from the alias to the array and on to the struct. A type
	// without a base is its own result, and null gives null.
	EXPECT_EQ(&light, get_ultimate_base_type(&alias));
	EXPECT_EQ(&float_type, get_ultimate_base_type(&float_alias));
	EXPECT_EQ(&float_type, get_ultimate_base_type(&float_type));
	EXPECT_EQ(&light, get_ultimate_base_type(&light));
	EXPECT_EQ(nullptr, get_ultimate_base_type(nullptr));
}

TEST(SyntaxUtilsTest, LayoutQualifiers)
{
	// An absent layout is valid input: it has no qualifiers, and a lookup returns the given
	// default.
	NodePtr<Layout> layout;
	EXPECT_FALSE(has_layout_qualifier(layout.get(), "location"));
	EXPECT_EQ(-1, get_layout_value(layout.get(), "location", -1));

	add_layout_qualifier(layout, { "location", false, 7 });
	ASSERT_NE(nullptr, layout);
	EXPECT_EQ(1U, layout->qualifiers.size());
	EXPECT_EQ(0, layout->source);
	EXPECT_EQ(1, layout->line);
	// The stored value counts even without "=".
	EXPECT_EQ(7, get_layout_value(layout.get(), "location", -1));

	// A second qualifier of the same name is appended and does not replace the first, whose value
	// 7 is still the one found.
	add_layout_qualifier(layout, { "location", true, 9 });
	EXPECT_EQ(2U, layout->qualifiers.size());
	EXPECT_EQ(7, get_layout_value(layout.get(), "location", -1));
	EXPECT_TRUE(has_layout_qualifier(layout.get(), "location"));
	EXPECT_FALSE(has_layout_qualifier(layout.get(), "Location"));
	EXPECT_EQ(-1, get_layout_value(layout.get(), "binding", -1));
}

TEST(SyntaxUtilsTest, ChainSteps)
{
	VariableDeclaration var;
	Target nine(&var);
	for(unsigned i=0; i<9; ++i)
		nine.add_to_chain(Target::MEMBER, i);
	// The length counts steps beyond those whose entries are compared below, so a long chain
	// remains distinct from a shorter one with the same start.
	EXPECT_EQ(9, nine.chain_len);
	for(unsigned i=0; i<7; ++i)
		EXPECT_EQ(0x40+i, nine.chain[i]);

	Target eight(&var);
	for(unsigned i=0; i<8; ++i)
		eight.add_to_chain(Target::MEMBER, i);
	// The eight steps are the same as the first eight of the other chain, so the length decides.
	EXPECT_TRUE(eight<nine);
	EXPECT_FALSE(nine<eight);
	EXPECT_FALSE(nine<nine);

	// The count stops at 255 rather than wrapping to a short chain.
	for(unsigned n: { 255U, 256U, 300U })
	{
		Target deep(&var);
		for(unsigned i=0; i<n; ++i)
			deep.add_to_chain(Target::SWIZZLE, 15);
		// With a wrap at 256, a chain of 256 steps would have length 0 and look like the whole
		// variable, and one of 300 would have length 44.
		EXPECT_EQ(255, deep.chain_len) << n;
		EXPECT_TRUE(nine<deep) << n;
	}

	Target array(&var);
	array.add_to_chain(Target::ARRAY, 70);
	// Six bits hold at most 63, so the index 70 is clamped and the entry becomes 0xFF.
	EXPECT_EQ(0xC0+63, array.chain[0]);

	// A prefix orders before the longer chain; the entry value decides otherwise.
	Target empty(&var);
	EXPECT_TRUE(empty<array);
	EXPECT_FALSE(array<empty);
	// The longer chain comes first here, as its first entry 0x40 is below 0xFF.
	EXPECT_TRUE(nine<array);
}

TEST(SyntaxUtilsTest, TargetsOverlap)
{
	VariableDeclaration var;
	VariableDeclaration other_var;
	struct Step
	{
		Target::ChainType kind;
		unsigned index;
	};
	struct Case
	{
		const char* what;
		std::vector<Step> a;
		std::vector<Step> b;
		bool overlap;
	};
	// A swizzle index is a mask with one bit per component: 3 is xy, 6 is yz and 12 is zw. Element
	// 2 corresponds to bit 4, which 3 lacks, so these are apart; 3 and 6 share bit 2 and overlap.
	// Index 63 stands for an element that is not known and meets any other. An empty chain is the
	// whole variable and overlaps its parts.
	const Case cases[] =
	{
		{ "members 1 and 2", { { Target::MEMBER, 1 } }, { { Target::MEMBER, 2 } }, false },
		{ "same member", { { Target::MEMBER, 1 } }, { { Target::MEMBER, 1 } }, true },
		{ "any element and element 2", { { Target::ARRAY, 63 } }, { { Target::ARRAY, 2 } }, true },
		{ "elements 1 and 2", { { Target::ARRAY, 1 } }, { { Target::ARRAY, 2 } }, false },
		{ "xy and element 2", { { Target::SWIZZLE, 3 } }, { { Target::ARRAY, 2 } }, false },
		{ "xy and element 1", { { Target::SWIZZLE, 3 } }, { { Target::ARRAY, 1 } }, true },
		{ "element 1 and xy", { { Target::ARRAY, 1 } }, { { Target::SWIZZLE, 3 } }, true },
		{ "xy and zw", { { Target::SWIZZLE, 3 } }, { { Target::SWIZZLE, 12 } }, false },
		{ "xy and yz", { { Target::SWIZZLE, 3 } }, { { Target::SWIZZLE, 6 } }, true },
		{ "xy and any element", { { Target::SWIZZLE, 3 } }, { { Target::ARRAY, 63 } }, true },
		{ "member and element", { { Target::MEMBER, 0 } }, { { Target::ARRAY, 0 } }, false },
		{ "whole variable", { }, { { Target::MEMBER, 3 }, { Target::ARRAY, 1 } }, true },
		{ "differing deeper", { { Target::ARRAY, 63 }, { Target::MEMBER, 0 } }, { { Target::ARRAY, 4 }, { Target::MEMBER, 1 } }, false },
	};
	for(const Case& c: cases)
	{
		SCOPED_TRACE(c.what);
		Target a(&var);
		Target b(&var);
		for(const Step& s: c.a)
			a.add_to_chain(s.kind, s.index);
		for(const Step& s: c.b)
			b.add_to_chain(s.kind, s.index);
		EXPECT_EQ(c.overlap, targets_overlap(a, b));
		// Overlap has to be symmetric, so each pair is tried both ways.
		EXPECT_EQ(c.overlap, targets_overlap(b, a));
		// The chains stay as they were; a different variable alone must rule out an overlap.
		b.declaration = &other_var;
		EXPECT_FALSE(targets_overlap(a, b));
	}
}

TEST(SyntaxUtilsTest, WritingParametersAndOperators)
{
	// The interface must match as a whole: "outs" begins with "out" but does not count as an
	// output.
	const std::pair<const char*, bool> interfaces[] =
		{ { "", false }, { "in", false }, { "out", true }, { "inout", true }, { "uniform", false }, { "outs", false } };
	for(const auto& [iface, written]: interfaces)
	{
		VariableDeclaration param;
		param.interface = iface;
		EXPECT_EQ(written, is_output_parameter(param)) << '"' << iface << '"';
	}

	struct Case
	{
		const char* token;
		Operator::Type type;
		bool increment;
	};
	// The token decides and not the position, so both forms of "++" count while "+=" does not,
	// although it writes too.
	const Case operators[] =
	{
		{ "++", Operator::PREFIX, true }, { "--", Operator::PREFIX, true }, { "++", Operator::POSTFIX, true },
		{ "--", Operator::POSTFIX, true }, { "-", Operator::PREFIX, false }, { "+=", Operator::BINARY, false },
		{ "-", Operator::BINARY, false },
	};
	for(const Case& c: operators)
		EXPECT_EQ(c.increment, is_increment(&Operator::get_operator(c.token, c.type))) << c.token << ' ' << c.type;
	EXPECT_FALSE(is_increment(nullptr));
}
