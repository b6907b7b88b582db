#ifndef QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H

#include <unordered_map>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes functions that are never called, except a main with statements
and the main of a geometry or tessellation stage.  Only calls from the
functions kept count: a function called only by removed ones goes too. */
class UnusedFunctionRemover: private TraversingVisitor
{
private:
	NodeSet unused_nodes;
	/** The stage's functions, in content order. */
	std::vector<FunctionDeclaration*> functions;
	/** The declarations a kept function or a global calls, and the mains. */
	PointerSet<FunctionDeclaration*> used;
	/** Used functions whose own calls are not read yet. */
	std::vector<FunctionDeclaration*> pending;
	/** What each body calls, listed by the walk when there is no record. */
	std::unordered_map<FunctionDeclaration*, std::vector<FunctionDeclaration*>> body_calls;
	std::vector<FunctionDeclaration*>* current_calls = nullptr;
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
