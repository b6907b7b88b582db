#ifndef QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H

#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes functions that are never called, except a main with statements
and the main of a geometry or tessellation stage.  Calls from a function
removed in the same run still count; what they call goes in a later run. */
class UnusedFunctionRemover: private TraversingVisitor
{
private:
	NodeSet unused_nodes;
	/** The functions met so far that no call since has used: every function
	goes in once and is asked for by every call, on every run of the optimiser. */
	PointerSet<FunctionDeclaration*> unused_functions;
	PointerSet<FunctionDeclaration*> used_definitions;
	BodyRecord* record = nullptr;
	bool keep_empty_main = false;

public:
	/** True when something was deleted.  With a record, the calls of each
	function are taken from it. */
	bool apply(Stage&, BodyRecord* = nullptr);
	/** The declarations the last run deleted, no longer to be dereferenced. */
	const NodeSet& get_removed() const { return unused_nodes; }

private:
	using TraversingVisitor::visit;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;
	void use(FunctionDeclaration*);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
