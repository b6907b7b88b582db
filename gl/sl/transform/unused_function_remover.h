#ifndef QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H

#include <unordered_set>
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes functions that are never called, except a main with statements.
Calls from a function removed in the same run still count; what they call
goes in a later run. */
class UnusedFunctionRemover: private TraversingVisitor
{
private:
	NodeSet unused_nodes;
	std::unordered_set<FunctionDeclaration*> used_definitions;

public:
	/** True when something was deleted. */
	bool apply(Stage&);
	/** The declarations the last run deleted, no longer to be dereferenced. */
	const NodeSet& get_removed() const { return unused_nodes; }

private:
	using TraversingVisitor::visit;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
