#ifndef QOR_GL_SL_TRANSFORM_UNUSED_TYPE_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_TYPE_REMOVER_H

#include <utility>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes type declarations that nothing uses, with those that only the
deleted ones use. */
class UnusedTypeRemover: private TraversingVisitor
{
private:
	NodeSet unused_nodes;
	/** The type whose declaration is being walked: its uses count only if
	it stays. */
	Node* current_user = nullptr;
	/** The uses of types by types, in the order met. */
	std::vector<std::pair<Node*, Node*>> type_uses;
	/** Erased by an expression and not marked unused since. */
	Node* last_erased = nullptr;
	FunctionDeclaration* current_function = nullptr;
	/** Types declared in function bodies, with their function. */
	std::vector<std::pair<Node*, FunctionDeclaration*>> local_types;
	FunctionScope changed_functions;
	BodyRecord* record = nullptr;

public:
	/** True when something was deleted.  With a record, the types a function
	uses are taken from it unless it declares its own. */
	bool apply(Stage&, BodyRecord* = nullptr);
	/** The bodies the last run deleted a type from. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }

private:
	using TraversingVisitor::visit;
	void visit(BasicTypeDeclaration&) override;
	void visit(ImageTypeDeclaration&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(NodePtr<Expression>&) override;
	void declare(Node&);
	void use(Node*);
	/** Erases a type used outside any type's declaration. */
	void erase_once(Node*);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
