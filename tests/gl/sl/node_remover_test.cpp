/*
 * Tests NodeRemover and NodeReorderer on small syntax trees built by hand instead of parsed. A
 * test fills a Stage with nodes and, where they matter, the maps that point at them, then applies
 * the visitor to a set of node pointers and checks the blocks, maps and links that are left. The
 * nodes are made with new and handed to the tree, while the tests keep plain references to them.
 * After a removal only references to nodes that stayed are read.
 */
#include <gtest/gtest.h>
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

using namespace Qor::GL::SL;

namespace {

// The block takes the new statement over through a NodePtr. The reference returned keeps the
// concrete type, so that a test can go on filling the node in.
template<typename T>
T& add(Block& block, T* statement)
{
	block.body.push_back(NodePtr<Statement>(statement));
	return *statement;
}

// The caller has to hand the bare pointer on to a NodePtr, by add or directly.
VariableDeclaration* variable(const std::string& name, const std::string& interface = std::string())
{
	VariableDeclaration* v = new VariableDeclaration;
	v->name = name;
	v->interface = interface;
	return v;
}

/** An interface block's struct and the variable that declares it, linked to
each other and entered under the struct's name in the stage's types. */
std::pair<StructDeclaration*, VariableDeclaration*> add_interface_block(Stage& stage,
	const std::string& interface, const std::string& block_name, const std::string& instance)
{
	StructDeclaration& block = add(stage.content, new StructDeclaration);
	// The interface is part of the struct's name: "uniform" and "Lighting" give "uniform
	// Lighting", which is also the key in the stage's types.
	block.name = interface+" "+block_name;
	block.block_name = block_name;
	VariableDeclaration& var = add(stage.content, variable(instance, interface));
	var.block_declaration = &block;
	block.block_declaration = &var;
	stage.types[block.name] = &block;
	return { &block, &var };
}

} // namespace

TEST(NodeRemoverTest, InterfaceBlockVariable)
{
	Stage stage(Stage::VERTEX);
	auto [block_ptr, var_ptr] = add_interface_block(stage, "uniform", "Lighting", "lighting");
	StructDeclaration& block = *block_ptr;
	VariableDeclaration& var = *var_ptr;
	VariableDeclaration& color = add(stage.content, variable("color", "out"));
	stage.content.variables = { { "lighting", &var }, { "color", &color } };
	// Two keys lead to the same variable, by block and by instance name, and removing the variable
	// has to clear both.
	stage.interface_blocks = { { "uniform Lighting", &var }, { "lighting", &var } };
	stage.locations = { { "lighting", 4 }, { "color", 0 } };

	NodeRemover().apply(stage, { &var });
	// Of the three statements only the variable goes. Its struct stays in the body and in the
	// types, but no longer points back at a declaration.
	ASSERT_EQ(2U, stage.content.body.size());
	EXPECT_EQ(&color, stage.content.body.back().get());
	EXPECT_TRUE(stage.interface_blocks.empty());
	EXPECT_EQ(nullptr, block.block_declaration);
	EXPECT_EQ((std::map<std::string, std::int32_t>{ { "color", 0 } }), stage.locations);
	EXPECT_EQ(1U, stage.content.variables.count("color"));
	EXPECT_EQ(0U, stage.content.variables.count("lighting"));
	EXPECT_EQ(&block, stage.types.at("uniform Lighting"));
}

// The reverse of the test above: the struct is removed and its variable stays. The interface block
// entry goes too, although it points at the variable, and the variable loses its link to the
// struct.
TEST(NodeRemoverTest, InterfaceBlockStruct)
{
	Stage stage(Stage::VERTEX);
	auto [block_ptr, var_ptr] = add_interface_block(stage, "out", "Vertex", "out Vertex");
	StructDeclaration& block = *block_ptr;
	VariableDeclaration& var = *var_ptr;
	stage.interface_blocks = { { "out Vertex", &var } };

	NodeRemover().apply(stage, { &block });
	EXPECT_EQ(1U, stage.content.body.size());
	EXPECT_TRUE(stage.types.empty());
	EXPECT_TRUE(stage.interface_blocks.empty());
	EXPECT_EQ(nullptr, var.block_declaration);
}

TEST(NodeRemoverTest, KeysNamingOtherNodesStay)
{
	Stage stage(Stage::FRAGMENT);
	BasicTypeDeclaration& old_type = add(stage.content, new BasicTypeDeclaration);
	old_type.name = "T";
	ImageTypeDeclaration& image = add(stage.content, new ImageTypeDeclaration);
	image.name = "image2D";
	// This type and the function "other" below are locals outside the tree. They stand for nodes
	// that have taken over a key from a node being removed.
	BasicTypeDeclaration replacement;
	stage.types = { { "T", &replacement }, { "image2D", &image } };

	FunctionDeclaration& plain = add(stage.content, new FunctionDeclaration);
	plain.name = "f";
	FunctionDeclaration& keyed = add(stage.content, new FunctionDeclaration);
	keyed.name = "g";
	keyed.signature = "(float)";
	FunctionDeclaration other;
	// An entry may go only if it points at a removed node. "f" and "g(float)" do, the second being
	// keyed by name and signature together. "f()" and "g" point at the other function and stay,
	// even though they fit the names of removed ones.
	stage.functions = { { "f", &plain }, { "f()", &other }, { "g", &other }, { "g(float)", &keyed } };

	NodeRemover().apply(stage, { &old_type, &image, &plain, &keyed });
	EXPECT_TRUE(stage.content.body.empty());
	EXPECT_EQ((std::unordered_map<std::string, TypeDeclaration*>{ { "T", &replacement } }), stage.types);
	EXPECT_EQ((std::map<std::string, FunctionDeclaration*>{ { "f()", &other }, { "g", &other } }), stage.functions);
}

// Removes one node from each of five places in a single pass: a struct's members, a variable's
// initializer, a function's body, a loop's init statement and an else branch nested in that loop.
TEST(NodeRemoverTest, WhatCanBeRemoved)
{
	Stage stage(Stage::VERTEX);
	StructDeclaration& strct = add(stage.content, new StructDeclaration);
	VariableDeclaration& member = add(strct.members, variable("m"));

	VariableDeclaration& kept = add(stage.content, variable("k"));
	kept.init_expression = NodePtr<Expression>(new Literal);
	Expression* init = kept.init_expression.get();

	FunctionDeclaration& func = add(stage.content, new FunctionDeclaration);
	VariableDeclaration& local = add(func.body, variable("local"));
	func.body.variables["local"] = &local;
	Iteration& loop = add(func.body, new Iteration);
	loop.init_statement = NodePtr<Node>(variable("i"));
	Node* loop_init = loop.init_statement.get();
	Conditional& cond = add(loop.body, new Conditional);
	cond.condition = NodePtr<Expression>(new Literal);
	Jump& jump = add(cond.else_body, new Jump);
	// A sibling that is not in the set, to show that only the chosen jump leaves the else branch.
	add(cond.else_body, new Jump);

	// The partner of a removed interface variable loses its link.
	VariableDeclaration partner;
	local.linked_declaration = &partner;
	partner.linked_declaration = &local;

	NodeRemover().apply(stage, { &member, init, &local, loop_init, &jump });
	EXPECT_EQ(1U, strct.members.body.size());
	EXPECT_EQ(nullptr, kept.init_expression);
	// The loop stays and the local variable goes, together with its entry in the body's variables.
	EXPECT_EQ(1U, func.body.body.size());
	EXPECT_TRUE(func.body.variables.empty());
	EXPECT_EQ(nullptr, partner.linked_declaration);
	EXPECT_EQ(nullptr, loop.init_statement);
	EXPECT_EQ(1U, cond.else_body.body.size());
}

// The function and its parameter are both in the set. The parameter disappears along with the
// function, but its location is kept under its name in the stage and has to be erased as well.
TEST(NodeRemoverTest, NestedEntriesOfARemovedStatementAreErased)
{
	Stage stage(Stage::VERTEX);
	FunctionDeclaration& func = add(stage.content, new FunctionDeclaration);
	func.name = "f";
	FunctionDeclaration* func_ptr = &func;
	VariableDeclaration& param = *new VariableDeclaration;
	param.name = "p";
	func.parameters.emplace_back(&param);
	stage.locations["p"] = 1;
	stage.functions["f"] = &func;

	NodeRemover().apply(stage, { func_ptr, &param });
	EXPECT_TRUE(stage.content.body.empty());
	EXPECT_TRUE(stage.functions.empty());
	EXPECT_TRUE(stage.locations.empty());
}

// The third argument limits which function bodies are entered. Top-level statements are still
// removed, but a listed node inside a body that is not named stays.
TEST(NodeRemoverTest, OnlyTheNamedBodiesAreWalked)
{
	Stage stage(Stage::VERTEX);
	VariableDeclaration& global = add(stage.content, variable("g"));
	FunctionDeclaration& named = add(stage.content, new FunctionDeclaration);
	Jump& in_named = add(named.body, new Jump);
	Conditional& cond = add(named.body, new Conditional);
	Jump& nested = add(cond.body, new Jump);
	FunctionDeclaration& other = add(stage.content, new FunctionDeclaration);
	Jump& in_other = add(other.body, new Jump);

	FunctionScope bodies = { &named };
	NodeRemover().apply(stage, { &global, &in_named, &nested, &in_other }, &bodies);
	// The global is gone from the three top-level statements. The named body keeps its
	// conditional, now empty, and the other function keeps its jump despite its being in the set.
	EXPECT_EQ(2U, stage.content.body.size());
	EXPECT_EQ(1U, named.body.body.size());
	EXPECT_TRUE(cond.body.body.empty());
	EXPECT_EQ(1U, other.body.body.size());

	// Nothing at the top level this time.
	Jump& second = add(cond.body, new Jump);
	// The nested jump has to be found even when the set holds no top-level node.
	NodeRemover().apply(stage, { &second, &in_other }, &bodies);
	EXPECT_TRUE(cond.body.body.empty());
	EXPECT_EQ(1U, other.body.body.size());
}

namespace {

// The line numbers serve as labels here: they show the order of the statements after a move.
std::vector<int> lines(const Block& block)
{
	std::vector<int> result;
	for(const NodePtr<Statement>& s: block.body)
		result.push_back(s->line);
	return result;
}

Jump* numbered(int line)
{
	Jump* j = new Jump;
	j->line = line;
	return j;
}

} // namespace

TEST(NodeReordererTest, MovesFollowersInFrontOfTheAnchor)
{
	Stage stage(Stage::VERTEX);
	Jump& before = add(stage.content, numbered(1));
	add(stage.content, numbered(2));
	Jump& anchor = add(stage.content, numbered(3));
	add(stage.content, numbered(4));
	Jump& first = add(stage.content, numbered(5));
	add(stage.content, numbered(6));
	Jump& second = add(stage.content, numbered(7));

	NodeReorderer().apply(stage, anchor, { &before, &first, &second });
	// 5 and 7 stand behind the anchor 3 and move in front of it, keeping their order. 1 is in the
	// set too, but already stands before the anchor, so it does not move.
	EXPECT_EQ((std::vector<int>{ 1, 2, 5, 7, 3, 4, 6 }), lines(stage.content));
}

TEST(NodeReordererTest, InnerBlocksAndForeignAnchors)
{
	Stage stage(Stage::VERTEX);
	add(stage.content, numbered(1));
	FunctionDeclaration& func = add(stage.content, new FunctionDeclaration);
	func.line = 2;
	Jump& anchor = add(func.body, numbered(10));
	Jump& mover = add(func.body, numbered(11));
	Jump& outer_mover = add(stage.content, numbered(3));

	// Moves happen only within the block that holds the anchor. 11 passes 10 inside the function,
	// while 3 stays at the top level, behind the function that contains the anchor.
	NodeReorderer().apply(stage, anchor, { &mover, &outer_mover });
	EXPECT_EQ((std::vector<int>{ 11, 10 }), lines(func.body));
	EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), lines(stage.content));

	// An anchor that is in no block of the stage moves nothing, so the orders left by the first
	// call remain.
	Jump foreign;
	NodeReorderer().apply(stage, foreign, { &anchor, &outer_mover });
	EXPECT_EQ((std::vector<int>{ 11, 10 }), lines(func.body));
	EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), lines(stage.content));
}
