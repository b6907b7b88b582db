#ifndef QOR_GL_SL_ANALYSIS_REFLECT_H
#define QOR_GL_SL_ANALYSIS_REFLECT_H

#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** The scalar element of a vector, matrix or array type (or the type itself
when it is a scalar); null when a base type is missing or not basic. */
BasicTypeDeclaration* get_element_type(BasicTypeDeclaration&);
bool is_integer_or_float(const BasicTypeDeclaration&);
bool is_vector_or_matrix(const BasicTypeDeclaration&);
/** int to uint or float, uint to float, and vectors and matrices of the same
shape component-wise; nothing converts to itself. */
bool can_convert_implicitly(const BasicTypeDeclaration& from, const BasicTypeDeclaration& to);

/** Whether two types, constant expressions or declarations are structurally
the same.  Works by double dispatch: the first node is recorded, then the
second is visited and compared with it. */
class TypeComparer: private NodeVisitor
{
private:
	Node* first = nullptr;
	Node* pending = nullptr;
	int first_kind = 0;
	bool result = false;

public:
	bool apply(Node&, Node&);

private:
	void visit(Literal&) override;
	void visit(VariableReference&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;

	/** The first node of the pair it is comparing with X, or null when X was
	only recorded or its class differs (then result is already set). */
	template<typename T>
	T* begin_visit(T&, int kind);
	bool compare(Node&, Node&);
};

/** The number of consecutive interface locations of a variable or type.
The caller zeroes count, visits and reads count; sizes that overflow
saturate. */
class LocationCounter: public NodeVisitor
{
public:
	int count = 0;
	/** The visited declaration is an array of one element per vertex,
	which takes the locations of one element. */
	bool per_vertex = false;

	/** Whether a declaration of the stage's interface holds one element
	per vertex of a primitive or patch. */
	static bool is_per_vertex(const Stage&, const VariableDeclaration&);

	using NodeVisitor::visit;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
};

/** Size, alignment and explicit offset of a type or declaration in buffer
memory.  The caller sets size 0, alignment 1 and offset -1, visits and
reads them.  An interface block is laid out by its layout qualifier: std430
for "std430", else std140; outside a block the types' extended alignment
flags decide.  Sizes that overflow saturate. */
class MemoryRequirementsCalculator: public NodeVisitor
{
public:
	enum Rule
	{
		BY_FLAGS,
		STD140,
		STD430
	};

	std::uint32_t size = 0;
	std::uint32_t alignment = 1;
	int offset = -1;

private:
	Rule rule = BY_FLAGS;
	bool row_major = false;

public:
	/** A rule other than BY_FLAGS measures the members of a block of that
	layout one by one.  A type measured alone is laid out row-major when
	told so; a variable's own qualifier decides for its type. */
	explicit MemoryRequirementsCalculator(Rule r = BY_FLAGS, bool rm = false): rule(r), row_major(rm) { }

	using NodeVisitor::visit;
	void visit(BasicTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;

	/** The rule of the interface block that a variable declares. */
	static Rule get_block_rule(const VariableDeclaration&);

private:
	bool extended(bool flag) const { return rule==STD140 || (rule==BY_FLAGS && flag); }
};

/** Every declaration a piece of code depends on, through the functions it
calls. */
class DependencyCollector: private TraversingVisitor
{
private:
	std::set<Node*> dependencies;
	PointerSet<Node*> visited_variables;
	PointerSet<Node*> visited_functions;

public:
	/** Adds what the node depends on to what was collected before. */
	void collect(Node&);
	/** Hands over everything collected. */
	std::set<Node*> take() { return std::move(dependencies); }
	std::set<Node*> apply(Node&);

private:
	void visit(VariableReference&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
};

/** Every variable that a piece of code assigns, increments or passes to an
out or inout parameter. */
class AssignmentCollector: private TraversingVisitor
{
private:
	bool in_target = false;
	std::set<Node*> assigned;

public:
	std::set<Node*> apply(Node&);

private:
	void visit(VariableReference&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(FunctionCall&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
