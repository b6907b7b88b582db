/*
 * Checks what variable names, member accesses and assignment targets turn into once small GLSL
 * sources have been resolved. The expression tests build their source with resolve_main, which
 * places one statement after a fixed set of globals and locals, and then inspect the first
 * expression of main through dynamic_cast. The redeclaration tests supply whole sources and look
 * at the stage's content and its interface_blocks map. The last test runs VariableResolver
 * directly on an already resolved stage after altering that map.
 */
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/sl/analysis/resolve.h"
#include "tests/gl/sl/resolved_source.h"

using namespace Qor;
using namespace Qor::GL::SL;

namespace {

const char declarations[] =
	"uniform Lighting { vec3 color; float power; };\n"
	"struct S { float b; vec3 a[4]; };\n"
	"#pragma QOR stage(fragment)\n";

// The body follows the locals, so it can use s, v, x, y, arr and k. Callers take expression 0 of
// main as their own statement, so no expression statement may be put ahead of the body.
ResolvedSource resolve_main(const std::string& body)
{
	return ResolvedSource(format("%svoid main()\n{\n\tS s; vec4 v; float x; float y; float arr[4]; int k = 1;\n%s\n}\n", declarations, body));
}

// A chain entry keeps its kind in the top two bits and its value in the low six: 0x41 prints as
// "m1 ", 0x86 as "s6 " and 0x02 as "a2 ".
std::string chain_text(const Assignment::Target& target)
{
	std::string text;
	// At most seven entries are printed, even when chain_len is larger.
	for(unsigned i=0; (i<target.chain_len && i<7); ++i)
		text += format("%s%d ", (target.chain[i]&0xC0)==0x40 ? "m" : (target.chain[i]&0xC0)==0x80 ? "s" : "a", target.chain[i]&0x3F);
	return text;
}

}

TEST(VariableResolver, MembersOfANamelessBlockBecomeMemberAccesses)
{
	ResolvedSource src = resolve_main("\tx = power;");
	auto* assign = dynamic_cast<Assignment*>(src.get_main_expressions().at(0));
	auto* access = dynamic_cast<MemberAccess*>(assign->right.get());
	ASSERT_TRUE(access);
	// power comes after color in Lighting, hence index 1.
	EXPECT_EQ(1, access->index);
	ASSERT_TRUE(access->declaration);
	EXPECT_EQ("power", access->declaration->name);
	auto* block = dynamic_cast<VariableReference*>(access->left.get());
	ASSERT_TRUE(block);
	// Without an instance name, the block goes by its interface and block name joined with a
	// space.
	EXPECT_EQ("uniform Lighting", block->name);
	EXPECT_EQ(&src.get_variable("uniform Lighting"), block->declaration);
	EXPECT_EQ("float", assign->type->name);
	EXPECT_EQ(&src.get_variable("uniform Lighting"), src.get_stage().interface_blocks.at("uniform Lighting"));
}

TEST(VariableResolver, ComponentAccessesBecomeSwizzles)
{
	struct Row { const char* expr; const char* swizzle; };
	// The digits are component indices: v.xq gives 0 and 3, so letters of different sets may be
	// mixed. A null swizzle marks an access that must stay a MemberAccess: k is no component, the
	// scalar x has no y, and five letters are too many.
	const Row rows[] =
	{
		{ "v.xy", "01" },
		{ "v.rgba", "0123" },
		{ "v.xq", "03" },
		{ "v.xk", nullptr },
		{ "x.x", "0" },
		{ "x.xy", nullptr },
		{ "v.xyzwx", nullptr }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.expr);
		ResolvedSource src = resolve_main(format("\t%s;", row.expr));
		Expression* expr = src.get_main_expressions().at(0);
		auto* swizzle = dynamic_cast<Swizzle*>(expr);
		if(!row.swizzle)
		{
			auto* access = dynamic_cast<MemberAccess*>(expr);
			ASSERT_TRUE(access);
			EXPECT_EQ(nullptr, access->declaration);
			continue;
		}
		ASSERT_TRUE(swizzle);
		std::string components;
		for(unsigned i=0; i<swizzle->count; ++i)
			components += char('0'+swizzle->components[i]);
		EXPECT_EQ(row.swizzle, components);
	}
}

TEST(VariableResolver, AssignmentTargets)
{
	struct Row { const char* assignment; const char* target; const char* chain; bool self_referencing; };
	// A swizzle entry is a bit mask: .yz gives 2+4=6 and .x gives 1. The index becomes 63 both for
	// the non-constant k and for -1, while 2u stays 2. Self-reference is judged by the whole
	// variable, so writing s.b while reading s.a[0].x counts.
	const Row rows[] =
	{
		{ "s.a[2].yz = vec2(1.0)", "s", "m1 a2 s6 ", false },
		{ "s.a[k].x = 1.0", "s", "m1 a63 s1 ", false },
		{ "arr[2u] = x", "arr", "a2 ", false },
		{ "arr[-1] = x", "arr", "a63 ", false },
		{ "x = x + 1.0", "x", "", true },
		{ "x += 1.0", "x", "", true },
		{ "x = y", "x", "", false },
		{ "s.b = s.a[0].x", "s", "m0 ", true },
		{ "(k>0 ? x : y) = 1.0", "", "", false }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.assignment);
		ResolvedSource src = resolve_main(format("\t%s;", row.assignment));
		auto* assign = dynamic_cast<Assignment*>(src.get_main_expressions().at(0));
		ASSERT_TRUE(assign);
		auto* var = dynamic_cast<VariableDeclaration*>(assign->target.declaration);
		// The ternary target yields no VariableDeclaration, so var is null and its name compares
		// as empty.
		EXPECT_EQ(row.target, (var ? var->name : std::string()));
		EXPECT_EQ(row.chain, chain_text(assign->target));
		EXPECT_EQ(row.self_referencing, assign->self_referencing);
		EXPECT_TRUE(src.is_fixpoint());
	}
}

TEST(VariableResolver, StageLevelRedeclarations)
{
	// Both declarations of sized have the same element type, so only the one with a size remains.
	// The type of other changes from int to float, so both of its declarations stay.
	ResolvedSource src("float sized[];\nfloat sized[4];\nint other[];\nfloat other[4];\n"
		"#pragma QOR stage(vertex)\nout float gl_ClipDistance[2];\nvoid main() { float x; float x; x = 1.0; }\n");
	Stage& stage = src.get_stage();
	auto sized = find_nodes<VariableDeclaration>(stage.content);
	std::vector<std::string> names;
	for(VariableDeclaration* v: sized)
		if(v->name=="sized" || v->name=="other")
			names.push_back(v->name+(v->array_size ? "[n]" : "[]"));
	EXPECT_EQ((std::vector<std::string>{ "sized[n]", "other[]", "other[n]" }), names);

	// The built-in block's member takes the size; the block becomes generated.
	VariableDeclaration* block = stage.interface_blocks.at("out gl_PerVertex");
	EXPECT_EQ(0, block->source);
	unsigned clip_distances = 0;
	for(const auto& s: block->block_declaration->members.body)
	{
		auto& member = static_cast<VariableDeclaration&>(*s);
		EXPECT_EQ(0, member.source);
		if(member.name=="gl_ClipDistance")
		{
			++clip_distances;
			auto* size = dynamic_cast<Literal*>(member.array_size.get());
			ASSERT_TRUE(size);
			EXPECT_EQ(2, size->value.value<int>());
		}
	}
	// The size must land on the existing member, not on an added second one.
	EXPECT_EQ(1U, clip_distances);
	for(VariableDeclaration* v: find_nodes<VariableDeclaration>(stage.content))
		EXPECT_NE("gl_ClipDistance", v->name);

	// A second declaration of a name in one block is not entered.
	auto locals = find_nodes<VariableReference>(stage.content);
	ASSERT_EQ(1U, locals.size());
	EXPECT_EQ(stage.functions.at("main()")->body.variables.at("x"), locals[0]->declaration);
	EXPECT_TRUE(src.is_fixpoint());
}

TEST(VariableResolver, RedeclaredBuiltinBlock)
{
	ResolvedSource src("#pragma QOR stage(vertex)\nout gl_PerVertex { vec4 gl_Position; };\nvoid main() { gl_Position = vec4(1.0); }\n");
	Stage& stage = src.get_stage();
	VariableDeclaration* block = stage.interface_blocks.at("out gl_PerVertex");
	EXPECT_EQ(0, block->source);
	unsigned blocks = 0;
	for(VariableDeclaration* v: find_nodes<VariableDeclaration>(stage.content, false))
		blocks += (v->name=="out gl_PerVertex");
	// One block of this name may remain, and gl_Position must resolve through that same node.
	EXPECT_EQ(1U, blocks);
	auto* assign = dynamic_cast<Assignment*>(src.get_main_expressions().at(0));
	auto* access = dynamic_cast<MemberAccess*>(assign->left.get());
	ASSERT_TRUE(access);
	EXPECT_EQ(block, static_cast<VariableReference&>(*access->left).declaration);
	EXPECT_TRUE(src.is_fixpoint());
}

TEST(VariableResolver, EachRunRebuildsTheInterfaceBlockMap)
{
	/* The map keeps its entries from run to run: what the stage no longer
	declares must still go, and a member shared by two nameless blocks
	belongs to the one with the lowest key on every run. */
	ResolvedSource src(format("%suniform Extra { float power; };\nuniform Named { vec2 u; } named;\n"
		"void main() { float x = power; }\n", declarations));
	Stage& stage = src.get_stage();
	// Copied before the map is altered. The values are pointers, so the later comparison also
	// demands the same declaration nodes.
	std::map<std::string, VariableDeclaration*> expected = stage.interface_blocks;
	EXPECT_EQ(4U, expected.size());
	EXPECT_EQ(&src.get_variable("named"), expected.at("named"));
	// A key that no block stands behind must be removed, and a live key set to null must be filled
	// in again.
	stage.interface_blocks["out Gone"] = &src.get_variable("named");
	stage.interface_blocks["uniform Extra"] = nullptr;
	// The second pass starts from the map the first one repaired, so correct entries must survive
	// as well.
	for(unsigned i=0; i<2; ++i)
	{
		VariableResolver().apply(stage);
		EXPECT_EQ(expected, stage.interface_blocks);
		// The last variable declaration is x in main. Its initializer, power, is a member of both
		// Extra and Lighting, and "uniform Extra" sorts first.
		auto* init = dynamic_cast<MemberAccess*>(find_nodes<VariableDeclaration>(stage.content).back()->init_expression.get());
		ASSERT_TRUE(init);
		EXPECT_EQ("uniform Extra", dynamic_cast<VariableReference&>(*init->left).name);
	}
}
