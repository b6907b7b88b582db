/*
 * Checks how syntax tree nodes are cloned, destroyed and visited. A table of small checks builds
 * one node per case and looks at which links its clone keeps, which it drops and which children it
 * duplicates. Further cases cover the links between paired variable declarations and the dispatch
 * to visitors. Separate tests cover the owning pointer, whose copies clone the node, and trees
 * that are hundreds of levels deep.
 */
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include "gl/sl/operator.h"
#include "gl/sl/syntax.h"
#include "gl/sl/visitor.h"

using namespace Qor::GL::SL;

namespace {

// The clone comes back as a raw pointer owned by the caller; wrapping it frees the copy even when
// an assertion leaves the check early.
template<typename T>
std::unique_ptr<T> clone_of(const T& node)
{
	return std::unique_ptr<T>(node.clone());
}

// Takes ownership of a newly allocated node, which must not be deleted or wrapped again by the
// caller.
template<typename T>
NodePtr<Statement> statement(T* s)
{
	return NodePtr<Statement>(s);
}

// Makes an unowned node that the caller has to wrap. The line number serves as a mark by which a
// cloned statement can be recognised.
Jump* jump(const char* keyword, int line)
{
	Jump* j = new Jump;
	j->keyword = keyword;
	j->line = line;
	return j;
}

/** Records which operations a node called. */
class CallRecorder: public NodeVisitor
{
public:
	// Gets one entry for each overload reached, in order of the calls, so an unwanted second call
	// shows up as well.
	std::vector<std::string> calls;

	void visit(BinaryExpression&) override { calls.push_back("binary"); }
	void visit(Assignment&) override { calls.push_back("assignment"); }
	void visit(StructDeclaration&) override { calls.push_back("struct"); }
	void visit(Block&) override { calls.push_back("block"); }
};

struct TreeCase
{
	const char* what;
	std::function<void()> check;
};

} // namespace

TEST(SyntaxTest, CloneDestroyAndVisitRules)
{
	// The checks capture these declarations by reference and link nodes to them, so they must stay
	// alive until the loop at the end is done.
	BasicTypeDeclaration float_type;
	float_type.name = "float";
	VariableDeclaration var;
	FunctionDeclaration other_function;
	ImageTypeDeclaration declared_image;

	const TreeCase cases[] =
	{
		{ "variable reference", [&] {
			VariableReference ref;
			ref.source = 3;
			ref.line = 17;
			ref.name = "v";
			ref.oper = &Operator::get_operator("-", Operator::PREFIX);
			ref.type = &float_type;
			ref.lvalue = true;
			ref.declaration = &var;
			auto c = clone_of(ref);
			EXPECT_EQ(3, c->source);
			EXPECT_EQ(17, c->line);
			EXPECT_EQ("v", c->name);
			// Operators are compared by address: the clone refers to the same operator object
			// instead of having its own.
			EXPECT_EQ(ref.oper, c->oper);
			EXPECT_EQ(&float_type, c->type);
			EXPECT_TRUE(c->lvalue);
			// The link to the declaration is dropped, although the type found for the expression
			// is kept.
			EXPECT_EQ(nullptr, c->declaration);
		} },
		{ "member access", [&] {
			MemberAccess access;
			access.left = NodePtr<Expression>(new VariableReference);
			access.member = "m";
			access.declaration = &var;
			access.index = 2;
			access.type = &float_type;
			auto c = clone_of(access);
			// The index goes back to -1 together with the declaration, so a cloned access counts
			// as unresolved even though its type remains.
			EXPECT_EQ(-1, c->index);
			EXPECT_EQ(nullptr, c->declaration);
			EXPECT_EQ(&float_type, c->type);
			ASSERT_NE(nullptr, c->left);
			EXPECT_NE(access.left.get(), c->left.get());
		} },
		{ "self-defined function", [&] {
			FunctionDeclaration func;
			func.name = "f";
			func.definition = &func;
			func.return_type_declaration = &float_type;
			func.parameters.emplace_back(new VariableDeclaration);
			func.body.body.push_back(statement(jump("discard", 2)));
			auto c = clone_of(func);
			// A function that is its own definition must yield a clone that is its own definition
			// too. A plain copy of the pointer would lead back to the original, and a cleared one
			// would make it look like a prototype.
			EXPECT_EQ(c.get(), c->definition);
			EXPECT_EQ(nullptr, c->return_type_declaration);
			ASSERT_EQ(1U, c->parameters.size());
			EXPECT_NE(func.parameters[0].get(), c->parameters[0].get());
			ASSERT_EQ(1U, c->body.body.size());
		} },
		{ "prototype of another definition", [&] {
			FunctionDeclaration proto;
			proto.definition = &other_function;
			EXPECT_EQ(nullptr, clone_of(proto)->definition);
		} },
		{ "image type", [&] {
			ImageTypeDeclaration image;
			image.base_type = &float_type;
			image.base_image = &declared_image;
			image.format = "rgba8";
			auto c = clone_of(image);
			// Both type links of an image survive cloning, unlike the base type link of a basic
			// type.
			EXPECT_EQ(&float_type, c->base_type);
			EXPECT_EQ(&declared_image, c->base_image);
			EXPECT_EQ("rgba8", c->format);
		} },
		{ "basic type", [&] {
			BasicTypeDeclaration vec;
			vec.kind = BasicTypeDeclaration::VECTOR;
			vec.size = 3;
			vec.base = "float";
			vec.base_type = &float_type;
			auto c = clone_of(vec);
			// The resolved base type is dropped, and the name in base is what still tells which
			// type was meant.
			EXPECT_EQ(nullptr, c->base_type);
			EXPECT_EQ(BasicTypeDeclaration::VECTOR, c->kind);
			EXPECT_EQ(3U, c->size);
			EXPECT_EQ("float", c->base);
		} },
		{ "assignment", [&] {
			Assignment assign;
			assign.self_referencing = true;
			assign.oper = &Operator::get_operator("+=", Operator::BINARY);
			assign.target = Assignment::Target(&var);
			assign.target.add_to_chain(Assignment::Target::MEMBER, 1);
			assign.left = NodePtr<Expression>(new VariableReference);
			assign.right = NodePtr<Expression>(new VariableReference);
			auto c = clone_of(assign);
			EXPECT_TRUE(c->self_referencing);
			EXPECT_EQ(assign.oper, c->oper);
			// The target is reset as a whole: the variable is gone and the chain length is back
			// from 1 to 0.
			EXPECT_EQ(nullptr, c->target.declaration);
			EXPECT_EQ(0, c->target.chain_len);
		} },
		{ "block", [&] {
			Block parent;
			Block block;
			block.use_braces = true;
			block.parent = &parent;
			block.variables["v"] = &var;
			for(int i=1; i<=3; ++i)
				block.body.push_back(statement(jump("break", i)));
			auto c = clone_of(block);
			EXPECT_TRUE(c->use_braces);
			// The variable map and the parent link refer to nodes of the original tree, so the
			// clone starts without them.
			EXPECT_TRUE(c->variables.empty());
			EXPECT_EQ(nullptr, c->parent);
			int expected_line = 1;
			for(const NodePtr<Statement>& s: c->body)
				EXPECT_EQ(expected_line++, s->line);
			// The counter starts at 1 and ends at 4 only if three statements were visited. Without
			// this check an empty body would pass the loop unnoticed.
			EXPECT_EQ(4, expected_line);
		} },
		{ "variable declaration", [&] {
			VariableDeclaration other;
			VariableDeclaration decl;
			decl.name = "x";
			decl.type_declaration = &float_type;
			decl.linked_declaration = &other;
			decl.init_expression = NodePtr<Expression>(new Literal);
			auto c = clone_of(decl);
			EXPECT_EQ(nullptr, c->type_declaration);
			EXPECT_EQ(nullptr, c->linked_declaration);
			EXPECT_NE(nullptr, c->init_expression);
			EXPECT_EQ(nullptr, c->layout);
			decl.linked_declaration = nullptr;
		} },
		{ "struct", [&] {
			StructDeclaration strct;
			EXPECT_TRUE(strct.members.use_braces);
			strct.block_declaration = &var;
			strct.members.body.push_back(statement(new VariableDeclaration));
			auto c = clone_of(strct);
			EXPECT_EQ(nullptr, c->block_declaration);
			EXPECT_EQ(1U, c->members.body.size());
			EXPECT_TRUE(c->members.use_braces);
		} },
		{ "linked declarations, first destroyed", [] {
			auto a = std::make_unique<VariableDeclaration>();
			VariableDeclaration b;
			a->linked_declaration = &b;
			b.linked_declaration = a.get();
			a.reset();
			// Destroying one half of a pair must clear the pointer in the other half, which would
			// otherwise dangle.
			EXPECT_EQ(nullptr, b.linked_declaration);
		} },
		{ "linked declarations, second destroyed", [] {
			VariableDeclaration a;
			auto b = std::make_unique<VariableDeclaration>();
			a.linked_declaration = b.get();
			b->linked_declaration = &a;
			b.reset();
			EXPECT_EQ(nullptr, a.linked_declaration);
		} },
		{ "partner linked to a third declaration", [] {
			VariableDeclaration third;
			VariableDeclaration partner;
			partner.linked_declaration = &third;
			auto doomed = std::make_unique<VariableDeclaration>();
			doomed->linked_declaration = &partner;
			doomed.reset();
			// The partner's link leads elsewhere and not back to the destroyed declaration, so the
			// destructor must leave it alone.
			EXPECT_EQ(&third, partner.linked_declaration);
			partner.linked_declaration = nullptr;
		} },
		{ "visit reaches only the node's own class", [] {
			Assignment assign;
			StructDeclaration strct;
			BinaryExpression binary;
			// The calls go through Node pointers, so the class of the object decides which
			// overload is reached.
			std::pair<Node*, const char*> nodes[] = { { &assign, "assignment" }, { &strct, "struct" }, { &binary, "binary" } };
			for(auto& n: nodes)
			{
				CallRecorder recorder;
				n.first->visit(recorder);
				// The list must hold exactly one entry; a node that also reported itself as a base
				// class would add a second.
				EXPECT_EQ(std::vector<std::string>{ n.second }, recorder.calls);
			}
		} },
	};
	for(const TreeCase& c: cases)
	{
		SCOPED_TRACE(c.what);
		c.check();
	}
}

TEST(SyntaxTest, NodePtrCopiesCloneAndNeverShare)
{
	NodePtr<Expression> a(new VariableReference);
	NodePtr<Expression> b = a;
	EXPECT_NE(a.get(), b.get());
	// The copy keeps the class of the node, although the pointer knows it just as an Expression.
	EXPECT_NE(nullptr, dynamic_cast<VariableReference*>(b.get()));
	NodePtr<Expression> null;
	NodePtr<Expression> null_copy = null;
	EXPECT_EQ(nullptr, null_copy);
	b = null;
	EXPECT_EQ(nullptr, b);
}

namespace {

/** Counts the nodes a full traversal reaches. */
class NodeCounter: private TraversingVisitor
{
public:
	unsigned nodes = 0;
	unsigned blocks = 0;

	// The traversing base is private, so the conversion to a visitor has to happen inside the
	// class.
	void apply(Node& n) { n.visit(*this); }

private:
	// The base call goes on into the children; without it the count would stop at the outermost
	// expression.
	void visit(NodePtr<Expression>& e) override { ++nodes; TraversingVisitor::visit(e); }
	void enter(Block&) override { ++blocks; }
};

} // namespace

TEST(SyntaxTest, DeepTreesCloneVisitAndDestroy)
{
	// Hundreds of levels are legal source: nested parentheses and nested ifs.
	const unsigned depth = 400;
	NodePtr<Expression> expr(new Literal);
	for(unsigned i=0; i<depth; ++i)
	{
		auto* unary = new UnaryExpression;
		unary->oper = &Operator::get_operator("-", Operator::PREFIX);
		// Moving hands over the subtree built so far. A copy would clone it at every level.
		unary->expression = std::move(expr);
		expr = NodePtr<Expression>(unary);
	}
	Block root;
	Block* inner = &root;
	for(unsigned i=0; i<depth; ++i)
	{
		auto* cond = new Conditional;
		cond->condition = NodePtr<Expression>(new Literal);
		inner->body.push_back(statement(cond));
		// The pointer stays good because the conditional was moved into the list by its owner and
		// the node itself kept its address.
		inner = &cond->body;
	}
	auto* stmt = new ExpressionStatement;
	stmt->expression = std::move(expr);
	inner->body.push_back(statement(stmt));

	// The traversal below runs on the copy, so levels lost in cloning would show in the counts.
	// Both trees are destroyed at the end of the test.
	std::unique_ptr<Block> copy(root.clone());
	NodeCounter counter;
	counter.apply(*copy);
	// There are 400 conditions, 400 unary expressions and the innermost literal, 801 in total.
	EXPECT_EQ(depth+1+depth, counter.nodes);
	// A conditional accounts for two blocks, though just one is filled here; with the root that
	// makes 801.
	EXPECT_EQ(2*depth+1, counter.blocks);
}
