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
GLSL requires. */
class UnreachableCodeRemover: private TraversingVisitor
{
private:
	bool reachable = true;
	// Until the function being visited keeps a return.
	bool needs_return = false;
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
	// Expressions hold no statements.
	void visit(NodePtr<Expression>&) override { }
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
