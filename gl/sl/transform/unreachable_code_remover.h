#ifndef QOR_GL_SL_TRANSFORM_UNREACHABLE_CODE_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNREACHABLE_CODE_REMOVER_H

#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes the statements that follow a return, discard, break or continue
in the same block, but for the first return after a discard, break or
continue in a function that returns a value and has no other return, which
GLSL requires.  That return never runs: where its value reads a variable
declared among the deleted statements, it returns a constant of its type
instead, or where the type has none (a struct holding an array), the
variables stay without their values. */
class UnreachableCodeRemover: private TraversingVisitor
{
private:
	bool reachable = true;
	// Until the function being visited keeps a return.
	bool needs_return = false;
	FunctionDeclaration* current_function = nullptr;
	// A kept return or the declarations it reads changed.
	bool kept_changed = false;
	bool any_kept_changed = false;
	NodeSet nodes_to_remove;
	BodyRecord* record = nullptr;

public:
	/** True when something was deleted.  With a record, unchanged bodies are
	left out and changed ones reported. */
	bool apply(Stage&, BodyRecord* = nullptr);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
	void keep_return(Return&);
	// Expressions hold no statements.
	void visit(NodePtr<Expression>&) override { }
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
