/*
 * Resolves short shader texts and checks which type declarations the stage and its variables end
 * up with. Declarations are compared by pointer where two uses must share one type or must not.
 * Each test asks is_fixpoint() after its main checks, so the pointers are taken before that call,
 * and the array test looks up one of them again afterwards.
 */
#include <gtest/gtest.h>
#include "tests/gl/sl/resolved_source.h"

using namespace Qor::GL::SL;

TEST(TypeResolver, MatricesAliasesAndImageFormats)
{
	ResolvedSource src("typedef vector(3) vec4 my_mat3x4;\ntypedef mat2 my_mat2;\nuniform my_mat2 m;\n"
		"layout(rgba8) uniform image2D a;\nlayout(rgba32f) uniform image2D b;\nlayout(rgba8) uniform image2D c;\nlayout(r11f_g11f_b10f) uniform image2D d;\n"
		"#pragma QOR stage(compute)\nvoid main() { }\n");
	Stage& stage = src.get_stage();
	auto* matrix = dynamic_cast<BasicTypeDeclaration*>(stage.types.at("my_mat3x4"));
	ASSERT_TRUE(matrix);
	EXPECT_EQ(BasicTypeDeclaration::MATRIX, matrix->kind);
	// Two counts share the size: 3 in the low 16 bits and 4 from bit 16 up, which makes 262147.
	EXPECT_EQ(3U|4U<<16, matrix->size);
	EXPECT_EQ(stage.types.at("mat2"), src.get_variable("m").type_declaration);

	auto* rgba8 = dynamic_cast<ImageTypeDeclaration*>(src.get_variable("a").type_declaration);
	ASSERT_TRUE(rgba8);
	EXPECT_EQ("image2D_rgba8", rgba8->name);
	EXPECT_EQ(-2, rgba8->source);
	EXPECT_EQ(stage.types.at("image2D"), rgba8->base_image);
	EXPECT_EQ("image2D_rgba32f", src.get_variable("b").type_declaration->name);
	EXPECT_EQ(rgba8, src.get_variable("c").type_declaration);
	EXPECT_EQ(stage.types.at("image2D"), src.get_variable("d").type_declaration);
	EXPECT_TRUE(src.is_fixpoint());
}

TEST(TypeResolver, ArrayTypesAndInterfaceBlocks)
{
	ResolvedSource src("struct Light { vec3 color; };\nvec3 a[2];\nvec3 b[3];\n"
		"uniform Block { uniform vec3 c[4]; Light light; } blocks[2];\n"
		"#pragma QOR stage(compute)\nvoid main() { }\n");
	Stage& stage = src.get_stage();
	VariableDeclaration& a = src.get_variable("a");
	VariableDeclaration& b = src.get_variable("b");
	auto* array = dynamic_cast<BasicTypeDeclaration*>(a.type_declaration);
	ASSERT_TRUE(array);
	// a has two elements and b three, yet both hold the same declaration, so the element count is
	// no part of the array type.
	EXPECT_EQ(array, b.type_declaration);
	EXPECT_EQ("vec3[]", array->name);
	EXPECT_EQ(-2, array->source);
	EXPECT_FALSE(array->extended_alignment);

	VariableDeclaration& blocks = src.get_variable("blocks");
	StructDeclaration* block = blocks.block_declaration;
	ASSERT_TRUE(block);
	EXPECT_EQ(&blocks, block->block_declaration);
	EXPECT_TRUE(block->extended_alignment);
	auto& c = static_cast<VariableDeclaration&>(*block->members.body.front());
	EXPECT_EQ("", c.interface);
	auto* member_array = dynamic_cast<BasicTypeDeclaration*>(c.type_declaration);
	ASSERT_TRUE(member_array);
	// c also holds vec3 elements, but it stands in a uniform block and needs extended alignment,
	// so it cannot share the declaration of a and b.
	EXPECT_NE(array, member_array);
	EXPECT_TRUE(member_array->extended_alignment);
	EXPECT_TRUE(static_cast<StructDeclaration*>(stage.types.at("Light"))->extended_alignment);

	// Created types stand just before the statement that needed them.
	std::vector<Statement*> order;
	// The other statements are skipped, so the comparison covers the order of these four alone.
	for(const auto& s: stage.content.body)
		if(s.get()==array || s.get()==member_array || s.get()==&a || s.get()==block)
			order.push_back(s.get());
	EXPECT_EQ((std::vector<Statement*>{ array, &a, member_array, block }), order);

	// A later run enters the created types; the first of a name wins.
	EXPECT_TRUE(src.is_fixpoint());
	EXPECT_EQ(array, stage.types.at("vec3[]"));
}
