#ifndef QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_FUNCTION_REMOVER_H

#include <unordered_set>
#include <utility>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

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
	PointerSet<FunctionDeclaration*> used_definitions;
	/** The functions marked unused so far, each with whether it still is.
	Open addressing: every function is marked once and asked for by every
	call, on every run of the optimiser. */
	using Slot = std::pair<FunctionDeclaration*, bool>;
	std::vector<Slot> slots;
	std::size_t n_marked = 0;
	BodyRecord* record = nullptr;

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
	std::size_t slot_of(const FunctionDeclaration*) const;
	void mark_unused(FunctionDeclaration&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
