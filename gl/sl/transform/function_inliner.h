#ifndef QOR_GL_SL_TRANSFORM_FUNCTION_INLINER_H
#define QOR_GL_SL_TRANSFORM_FUNCTION_INLINER_H

#include <memory>
#include <unordered_set>
#include <vector>
#include "gl/sl/fresh_names.h"
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"
#include "gl/sl/transform/detail/statement_splitter.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

/** Replaces calls of small functions by a copy of their body placed before
the calling statement.  At most one call per function body is replaced in
one run, so nested calls take several runs.  The statements where running
the body first would change what the statement computes were split before
optimising. */
class InlineableFunctionLocator;

class FunctionInliner: private TraversingVisitor
{
private:
	Stage* stage = nullptr;
	/** The names the copies may take, gathered once per run. */
	FreshNames* names = nullptr;
	Detail::ArrayCopies array_copies;
	/** Asked only about results copied piece by piece. */
	std::unique_ptr<FunctionEffects> effects;
	const InlineableFunctionLocator* locator = nullptr;
	PointerSet<FunctionDeclaration*> inlineable_functions;
	FunctionDeclaration* current_function = nullptr;
	NodeList<Statement>::iterator insert_point;
	NodePtr<Expression> r_inline_result;
	bool r_any_inlined = false;
	bool r_inlined_here = false;
	FunctionScope changed_functions;
	/** The top statement of the body being walked. */
	NodeList<Statement>::iterator top_statement;
	/** The top statements of the body being walked that call a candidate,
	in order, and the next one to be met. */
	std::vector<const Statement*> candidate_statements;
	std::size_t next_candidate = 0;
	StatementSet touched_statements;
	SettledStatements own_settled;
	SettledStatements* settled_statements = &own_settled;
public:
	/** True when at least one call was replaced.  The features tell how
	arguments holding arrays can be copied.  With a record, the search for
	candidates does not walk unchanged bodies again. */
	bool apply(Stage&, const Features&, BodyRecord* = nullptr);
	/** The bodies the last run inlined into; nothing else changed. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }
	/** The statements of those bodies that the last run left untouched:
	all but the inlined copies and the statement that held the call. */
	const StatementSet& get_settled_statements() const { return settled_statements->set; }
	/** The top statements of the changed bodies that the run changed or put in. */
	const StatementSet& get_changed_statements() const { return touched_statements; }

private:
	void find_settled_statements();
	/** Whether each argument can be copied into its parameter: one copied
	piece by piece is evaluated once for each piece, so it must be a plain
	place. */
	bool can_copy_arguments(const FunctionCall&, const FunctionDeclaration&) const;
	/** Whether the returned value can be copied into the result: one copied
	piece by piece is evaluated once for each piece, so it must have no side
	effects. */
	bool can_copy_result(FunctionDeclaration&);
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	void visit(BinaryExpression&) override;
	void visit(TernaryExpression&) override;
	void visit(NodePtr<Expression>&) override;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
