#ifndef QOR_GL_SL_VISITOR_H
#define QOR_GL_SL_VISITOR_H

#include <cstdint>
#include <set>
#include <unordered_set>
#include "gl/sl/syntax.h"

namespace Qor {
namespace GL {
namespace SL {

struct Stage;

/** Nodes marked for a pass; only ever asked for membership. */
using NodeSet = PointerSet<Node*>;

/** One operation per concrete node class, each doing nothing by default.  An
Assignment reaches only visit(Assignment&). */
class NodeVisitor
{
protected:
	NodeVisitor() = default;

public:
	virtual ~NodeVisitor() = default;

	virtual void visit(Block&) { }
	virtual void visit(Literal&) { }
	virtual void visit(VariableReference&) { }
	virtual void visit(MemberAccess&) { }
	virtual void visit(Swizzle&) { }
	virtual void visit(UnaryExpression&) { }
	virtual void visit(BinaryExpression&) { }
	virtual void visit(Assignment&) { }
	virtual void visit(TernaryExpression&) { }
	virtual void visit(FunctionCall&) { }
	virtual void visit(ExpressionStatement&) { }
	virtual void visit(Import&) { }
	virtual void visit(Precision&) { }
	virtual void visit(Layout&) { }
	virtual void visit(InterfaceLayout&) { }
	virtual void visit(BasicTypeDeclaration&) { }
	virtual void visit(ImageTypeDeclaration&) { }
	virtual void visit(StructDeclaration&) { }
	virtual void visit(VariableDeclaration&) { }
	virtual void visit(FunctionDeclaration&) { }
	virtual void visit(Conditional&) { }
	virtual void visit(Iteration&) { }
	virtual void visit(Passthrough&) { }
	virtual void visit(Return&) { }
	virtual void visit(Jump&) { }
};

/** The node as the given class, which no other class derives from, or null.
One virtual call, where a dynamic_cast that fails compares type names. */
template<typename T>
T* leaf_cast(Node* node)
{
	struct Caster: NodeVisitor
	{
		T* result = nullptr;
		void visit(T& n) override { result = &n; }
	};
	Caster caster;
	if(node)
		node->visit(caster);
	return caster.result;
}

template<typename T>
const T* leaf_cast(const Node* node)
{
	return leaf_cast<T>(const_cast<Node*>(node));
}

/** Walks the whole tree below a node in a fixed order and tracks the
innermost block.  Expression children go through visit(NodePtr<Expression>&),
so a pass can replace them in place. */
class TraversingVisitor: public NodeVisitor
{
protected:
	Block* current_block = nullptr;

	TraversingVisitor() = default;

public:
	using NodeVisitor::visit;
	void visit(Block&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(ExpressionStatement&) override;
	void visit(InterfaceLayout&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Passthrough&) override;
	void visit(Return&) override;

	/** Called when the traversal enters a block. */
	virtual void enter(Block&) { }
	virtual void visit(NodePtr<Expression>&);
};

/** Deletes a set of nodes from a stage and erases the stage's map entries
that name them. */
class NodeRemover: private TraversingVisitor
{
private:
	static constexpr unsigned N_FILTER_WORDS = 64;

	Stage* stage = nullptr;
	const NodeSet* to_remove = nullptr;
	/** A bit per hash of the nodes to remove: most nodes asked for are not
	in the set, and this answers for them without a lookup. */
	std::uint64_t filter[N_FILTER_WORDS] = { };
	/** Only top-level statements go, so function bodies need no walk. */
	bool top_level_only = false;
	/** When known, the only bodies that hold nodes to delete. */
	const FunctionScope* bodies = nullptr;

public:
	void apply(Stage&, const NodeSet&, const FunctionScope* bodies = nullptr);

private:
	void visit(Block&) override;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	/* Expressions hold no statements or declarations, and a removed
	initialiser is found from its declaration: the walk stays out of them. */
	void visit(NodePtr<Expression>&) override { }

	static unsigned filter_bit(const Node* n)
	{
		return static_cast<unsigned>(pointer_hash(n)>>52)%(N_FILTER_WORDS*64);
	}
	bool removing(Node* n) const
	{
		unsigned bit = filter_bit(n);
		return ((filter[bit/64]>>(bit%64))&1) && to_remove->count(n);
	}
	void remove_type(TypeDeclaration&);
	void remove_interface_block(VariableDeclaration&, StructDeclaration&);
};

/** Moves the statements of a set that follow an anchor in its block to just
before the anchor, keeping their order. */
class NodeReorderer: private TraversingVisitor
{
private:
	Node* anchor = nullptr;
	const std::set<Node*>* to_move = nullptr;
	/** A top-level anchor leaves inner blocks alone. */
	bool top_level_only = false;

public:
	void apply(Stage&, Node& anchor, const std::set<Node*>&);

private:
	void visit(Block&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
