/*
 * Pins down the order in which TraversingVisitor walks each kind of syntax tree node, and which
 * block is current at every step. A table of cases builds small trees whose nodes carry distinct
 * line numbers; Recorder turns the walk into a string of events, which is compared with the
 * expected text. Since lines identify the nodes, a changed order, a skipped child or a wrong
 * current block shows up directly in the string. A separate test throws from inside nested blocks
 * and checks that the current block is put back.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "gl/sl/visitor.h"

using namespace Qor::GL::SL;

namespace {

/** Records each operation with the node's line and the line of the current
block ("@"), then traverses as the base does. */
class Recorder: public TraversingVisitor
{
public:
	std::string events;

	// The node calls back the visit overload for its concrete type, which is how the private
	// overrides below are reached.
	void run(Node& n) { n.visit(*this); }

private:
	void record(const char* what, const Node& n)
	{
		if(!events.empty())
			events += ' ';
		events += what;
		events += ':'+std::to_string(n.line);
		if(current_block)
			events += '@'+std::to_string(current_block->line);
	}

	template<typename T>
	void recorded(const char* what, T& n)
	{
		// Recording comes first, so a parent precedes its children and shows the block that was
		// current before its own traversal began.
		record(what, n);
		// The qualified name calls the base version directly; a virtual call would come straight
		// back to the override and recurse without end.
		TraversingVisitor::visit(n);
	}

	void visit(Block& n) override { recorded("Block", n); }
	void visit(Literal& n) override { record("Literal", n); }
	void visit(VariableReference& n) override { record("VariableReference", n); }
	void visit(MemberAccess& n) override { recorded("MemberAccess", n); }
	void visit(Swizzle& n) override { recorded("Swizzle", n); }
	void visit(UnaryExpression& n) override { recorded("UnaryExpression", n); }
	void visit(BinaryExpression& n) override { recorded("BinaryExpression", n); }
	void visit(Assignment& n) override { recorded("Assignment", n); }
	void visit(TernaryExpression& n) override { recorded("TernaryExpression", n); }
	void visit(FunctionCall& n) override { recorded("FunctionCall", n); }
	void visit(ExpressionStatement& n) override { recorded("ExpressionStatement", n); }
	void visit(Import& n) override { record("Import", n); }
	void visit(Precision& n) override { record("Precision", n); }
	void visit(Layout& n) override { record("Layout", n); }
	void visit(InterfaceLayout& n) override { recorded("InterfaceLayout", n); }
	void visit(BasicTypeDeclaration& n) override { record("BasicTypeDeclaration", n); }
	void visit(ImageTypeDeclaration& n) override { record("ImageTypeDeclaration", n); }
	void visit(StructDeclaration& n) override { recorded("StructDeclaration", n); }
	void visit(VariableDeclaration& n) override { recorded("VariableDeclaration", n); }
	void visit(FunctionDeclaration& n) override { recorded("FunctionDeclaration", n); }
	void visit(Conditional& n) override { recorded("Conditional", n); }
	void visit(Iteration& n) override { recorded("Iteration", n); }
	void visit(Passthrough& n) override { recorded("Passthrough", n); }
	void visit(Return& n) override { recorded("Return", n); }
	void visit(Jump& n) override { record("Jump", n); }
	// Recorded before the block becomes current: a top-level block gives "enter:1" with no "@1".
	void enter(Block& b) override { record("enter", b); }
	void visit(NodePtr<Expression>& e) override { record("*", *e); TraversingVisitor::visit(e); }
};

// Returns the pointer with its own type, so that a case can go on filling in fields of the
// concrete node.
template<typename T>
T* at(int line, T* n)
{
	n->line = line;
	return n;
}

// Takes ownership of n. Naming the base type, as in own<Statement>(r), gives the pointer type that
// the receiving container or field holds.
template<typename T>
NodePtr<T> own(T* n)
{
	return NodePtr<T>(n);
}

NodePtr<Expression> lit(int line)
{
	return NodePtr<Expression>(at(line, new Literal));
}

NodePtr<Statement> jump(int line)
{
	return NodePtr<Statement>(at(line, new Jump));
}

struct TraversalCase
{
	const char* what;
	// Returns a new tree that the caller must delete. The std::function converts each lambda's
	// concrete pointer type to Node*.
	std::function<Node*()> make;
	const char* events;
};

} // namespace

TEST(VisitorTest, TraversalOrder)
{
	const TraversalCase cases[] =
	{
		{ "block", [] {
			Block* b = at(1, new Block);
			b->body.push_back(jump(2));
			b->body.push_back(jump(3));
			return b;
		}, "Block:1 enter:1 Jump:2@1 Jump:3@1" },
		{ "leaves", [] { return at(1, new Import); }, "Import:1" },
		{ "precision", [] { return at(1, new Precision); }, "Precision:1" },
		{ "basic type", [] { return at(1, new BasicTypeDeclaration); }, "BasicTypeDeclaration:1" },
		{ "image type", [] { return at(1, new ImageTypeDeclaration); }, "ImageTypeDeclaration:1" },
		{ "member access", [] {
			MemberAccess* m = at(1, new MemberAccess);
			m->left = own<Expression>(at(2, new VariableReference));
			return m;
		}, "MemberAccess:1 *:2 VariableReference:2" },
		{ "swizzle", [] {
			Swizzle* s = at(1, new Swizzle);
			s->left = lit(2);
			return s;
		}, "Swizzle:1 *:2 Literal:2" },
		{ "unary", [] {
			UnaryExpression* u = at(1, new UnaryExpression);
			u->expression = lit(2);
			return u;
		}, "UnaryExpression:1 *:2 Literal:2" },
		{ "binary", [] {
			BinaryExpression* b = at(1, new BinaryExpression);
			b->left = lit(2);
			b->right = lit(3);
			return b;
		}, "BinaryExpression:1 *:2 Literal:2 *:3 Literal:3" },
		{ "assignment", [] {
			Assignment* a = at(1, new Assignment);
			a->left = lit(2);
			a->right = lit(3);
			return a;
		}, "Assignment:1 *:2 Literal:2 *:3 Literal:3" },
		{ "ternary", [] {
			TernaryExpression* t = at(1, new TernaryExpression);
			t->condition = lit(2);
			t->true_expr = lit(3);
			t->false_expr = lit(4);
			return t;
		}, "TernaryExpression:1 *:2 Literal:2 *:3 Literal:3 *:4 Literal:4" },
		{ "call", [] {
			FunctionCall* c = at(1, new FunctionCall);
			c->arguments.push_back(lit(2));
			c->arguments.push_back(lit(3));
			return c;
		}, "FunctionCall:1 *:2 Literal:2 *:3 Literal:3" },
		{ "expression statement", [] {
			ExpressionStatement* s = at(1, new ExpressionStatement);
			s->expression = lit(2);
			return s;
		}, "ExpressionStatement:1 *:2 Literal:2" },
		{ "interface layout", [] {
			// The layout is a member held by value, so it is numbered in place and visited without
			// a "*" event.
			InterfaceLayout* l = at(1, new InterfaceLayout);
			l->layout.line = 2;
			return l;
		}, "InterfaceLayout:1 Layout:2" },
		{ "struct", [] {
			StructDeclaration* s = at(1, new StructDeclaration);
			s->members.line = 2;
			s->members.body.push_back(own<Statement>(at(3, new VariableDeclaration)));
			return s;
		}, "StructDeclaration:1 Block:2 enter:2 VariableDeclaration:3@2" },
		{ "variable: initializer before array size", [] {
			// Line numbers follow the expected visiting order, not the order of assignment here:
			// the initializer is 3 and the array size 4.
			VariableDeclaration* v = at(1, new VariableDeclaration);
			v->layout = own(at(2, new Layout));
			v->array_size = lit(4);
			v->init_expression = lit(3);
			return v;
		}, "VariableDeclaration:1 Layout:2 *:3 Literal:3 *:4 Literal:4" },
		{ "bare variable", [] { return at(1, new VariableDeclaration); }, "VariableDeclaration:1" },
		{ "function: body entered once", [] {
			// The body is entered before the parameters are visited, so parameter 2 already sees
			// block 3. The later visit to the body gives "Block:3@3" with no second enter.
			FunctionDeclaration* f = at(1, new FunctionDeclaration);
			f->parameters.push_back(own(at(2, new VariableDeclaration)));
			f->body.line = 3;
			Return* r = at(4, new Return);
			r->expression = lit(5);
			f->body.body.push_back(own<Statement>(r));
			return f;
		}, "FunctionDeclaration:1 enter:3 VariableDeclaration:2@3 Block:3@3 Return:4@3 *:5@3 Literal:5@3" },
		{ "conditional", [] {
			// Neither body is current while the condition is visited. The else block is visited
			// even though it is empty, and "Block:5" has no "@3" because the first body has been
			// left by then.
			Conditional* c = at(1, new Conditional);
			c->condition = lit(2);
			c->body.line = 3;
			c->body.body.push_back(jump(4));
			c->else_body.line = 5;
			return c;
		}, "Conditional:1 *:2 Literal:2 Block:3 enter:3 Jump:4@3 Block:5 enter:5" },
		{ "for loop", [] {
			// The loop body is entered first, so the init statement, condition and loop expression
			// all see block 5. The loop expression is visited last, after the body's contents.
			Iteration* i = at(1, new Iteration);
			VariableDeclaration* init = at(2, new VariableDeclaration);
			init->init_expression = lit(3);
			i->init_statement = own<Node>(init);
			i->condition = lit(4);
			i->body.line = 5;
			i->body.body.push_back(jump(6));
			i->loop_expression = lit(7);
			return i;
		}, "Iteration:1 enter:5 VariableDeclaration:2@5 *:3@5 Literal:3@5 *:4@5 Literal:4@5 Block:5@5 Jump:6@5 *:7@5 Literal:7@5" },
		{ "empty loop", [] {
			// The absent init statement, condition and loop expression leave no events, but the
			// body is still entered and visited.
			Iteration* i = at(1, new Iteration);
			i->body.line = 2;
			return i;
		}, "Iteration:1 enter:2 Block:2@2" },
		{ "passthrough", [] {
			// The subscript is optional; the bare case after this one leaves it null and expects
			// no child event.
			Passthrough* p = at(1, new Passthrough);
			p->subscript = lit(2);
			return p;
		}, "Passthrough:1 *:2 Literal:2" },
		{ "bare passthrough", [] { return at(1, new Passthrough); }, "Passthrough:1" },
		{ "return", [] {
			Return* r = at(1, new Return);
			r->expression = lit(2);
			return r;
		}, "Return:1 *:2 Literal:2" },
		{ "bare return", [] { return at(1, new Return); }, "Return:1" },
	};
	for(const TraversalCase& c: cases)
	{
		SCOPED_TRACE(c.what);
		// Owns the whole tree, so it is freed at the end of each round.
		std::unique_ptr<Node> node(c.make());
		Recorder recorder;
		recorder.run(*node);
		EXPECT_EQ(c.events, recorder.events);
	}
}

namespace {

// Stops the walk at the first Jump and exposes the protected current block, so that it can be read
// after the exception.
class ThrowingVisitor: public TraversingVisitor
{
public:
	Block* current() const { return current_block; }
	void run(Node& n) { n.visit(*this); }

private:
	using TraversingVisitor::visit;
	void visit(Jump&) override { throw std::runtime_error("stop"); }
};

} // namespace

TEST(VisitorTest, CurrentBlockIsRestoredWhenAnExceptionPasses)
{
	Block outer;
	auto* loop = new Iteration;
	// The jump lies two blocks deep, in the loop body inside outer, so the throw has to pass
	// through both levels.
	loop->body.body.push_back(jump(2));
	outer.body.push_back(own<Statement>(loop));
	ThrowingVisitor visitor;
	EXPECT_THROW(visitor.run(outer), std::runtime_error);
	// Null is the value from before the run. Getting outer here would mean that only the inner
	// level had been restored.
	EXPECT_EQ(nullptr, visitor.current());
}
