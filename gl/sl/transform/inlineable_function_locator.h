#ifndef QOR_GL_SL_TRANSFORM_INLINEABLE_FUNCTION_LOCATOR_H
#define QOR_GL_SL_TRANSFORM_INLINEABLE_FUNCTION_LOCATOR_H

#include <unordered_map>
#include <unordered_set>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

/** Finds the functions that may be copied into their caller: called from one
place (built-in ones from any number), straight-line code ending in at most
one return of a value, no out or inout parameter, no sampler or image
parameter, no recursion. */
class InlineableFunctionLocator: public TraversingVisitor
{
private:
	std::unordered_map<FunctionDeclaration*, unsigned> refcounts;
	/** What each body searched holds, where no record keeps it. */
	std::unordered_map<const FunctionDeclaration*, BodyRecord::Calls> found_calls;
	BodyRecord::Calls* r_calls = nullptr;
	/** The last search of a body changed since, whose unchanged statements
	are replayed, and the statements that changed. */
	BodyRecord::Calls last_calls;
	StatementSet changed_statements;
	FunctionDeclaration* current_function = nullptr;
	const Statement* top_statement = nullptr;
	unsigned return_count = 0;
	/** The returns met before the top statement being walked, and whether
	that statement alone keeps the function from being copied. */
	unsigned statement_returns = 0;
	bool statement_disqualifies = false;

public:
	/** Only asked for membership, so kept unordered. */
	PointerSet<FunctionDeclaration*> inlineable;
	/** When set, the bodies it knows are not walked again, and what the
	others hold goes into it. */
	BodyRecord* record = nullptr;

	bool is_called(FunctionDeclaration* def) const { return refcounts.count(def); }
	/** What the body of a declaration holds, or null when it was not
	searched. */
	const BodyRecord::Calls* find_calls(const FunctionDeclaration&) const;

	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(FunctionCall&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;

private:
	void count_call(FunctionDeclaration*);
	void disqualify();
	/** Walks a top statement of the body being searched, or replays what
	the last search found in it when it did not change since. */
	void search_statement(Statement&, std::size_t& next_part);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
