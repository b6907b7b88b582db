#ifndef QOR_GL_SL_TRANSFORM_EXPRESSION_INLINER_H
#define QOR_GL_SL_TRANSFORM_EXPRESSION_INLINER_H

#include <map>
#include <set>
#include <unordered_map>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/stable_list.h"

namespace Qor {
namespace GL {
namespace SL {

/** Replaces reads of a variable by a copy of the value last assigned to it,
when that value is a literal or a plain reference, or is read only once, and
nothing in between can change it.  The assignments left unused are removed
by other passes. */
class ExpressionInliner: private TraversingVisitor
{
private:
	struct ExpressionInfo;

	struct ExpressionUse
	{
		NodePtr<Expression>* reference = nullptr;
		Block* ref_scope = nullptr;
		/** Null outside function bodies. */
		const FunctionDeclaration* function = nullptr;
		/** The statement of the function's body that holds the use. */
		const Statement* statement = nullptr;
		ExpressionInfo* containing = nullptr;
		/** The value's next use. */
		ExpressionUse* next = nullptr;
		bool blocked = false;
	};

	struct ExpressionInfo
	{
		Assignment::Target target;
		/** Null when the value must not be copied. */
		Expression* expression = nullptr;
		Block* assign_scope = nullptr;
		/** The uses in order, linked through the store of all uses: most values
		have one or two, not worth an allocation each. */
		ExpressionUse* first_use = nullptr;
		ExpressionUse* last_use = nullptr;
		std::size_t n_uses = 0;
		bool trivial = false;
		bool blocked = false;
		/** The target is one of the globals; each value of a variable
		inherits this from the one before, sparing the set a lookup. */
		bool global = false;
	};

	StableList<ExpressionInfo> expressions;
	StableList<ExpressionUse> uses;
	/** The latest values by target: whole variables, looked up far more
	often, apart from their parts. */
	std::unordered_map<const Statement*, ExpressionInfo*> whole_assignments;
	std::map<Assignment::Target, ExpressionInfo*> part_assignments;
	/** The expressions by the block that assigns them, ended with the block.
	Blocks end in the reverse order they begin, so a stack is enough. */
	std::vector<std::pair<const Block*, ExpressionInfo*>> scoped_expressions;
	/** Top-level variables, whose values are never copied. */
	std::set<Statement*> globals;
	/** The globals each function definition seen so far may write, its
	callees included. */
	std::map<const FunctionDeclaration*, std::set<Statement*>> written_globals;
	std::set<Statement*>* current_written = nullptr;
	ExpressionInfo* r_ref_info = nullptr;
	ExpressionInfo* r_found_info = nullptr;
	bool r_trivial = false;
	bool access_read = true;
	bool access_write = false;
	bool iteration_init = false;
	bool in_parameters = false;
	Block* iteration_body = nullptr;
	const FunctionDeclaration* current_function = nullptr;
	const Statement* current_statement = nullptr;
	FunctionScope changed_functions;
	StatementSet changed_statements;
	bool global_changed = false;

public:
	bool apply(Stage&);
	/** The bodies the last run copied values into. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }
	/** Whether it also copied values outside the bodies, where the resolvers
	go on every run but what other passes found may change. */
	bool changed_outside_functions() const { return global_changed; }
	/** The statements of those bodies that the copies went into. */
	const StatementSet& get_changed_statements() const { return changed_statements; }

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	void visit(NodePtr<Expression>&) override;
	void record_use(NodePtr<Expression>&, ExpressionInfo&);

	void visit_written(NodePtr<Expression>&, bool read);
	ExpressionInfo* find_whole(const Statement*) const;
	/** Where the latest value of a whole variable is kept, or null.  The map
	keeps its entries in place, so the slot may be held while it grows. */
	ExpressionInfo** find_whole_slot(const Statement*);
	void set_assignment(ExpressionInfo&);
	/** Records a write to the variable whose latest value is in the slot. */
	void record_write(ExpressionInfo&, ExpressionInfo*& whole);
	/** Ends an earlier value that the write being recorded overlaps. */
	void block_overlapped(const Assignment::Target& earlier, ExpressionInfo& value, const Assignment::Target& written);
	void record_plain_write(Statement*);
	void record_call_writes(const FunctionCall&);
	/** Makes the current block the one whose end ends the value. */
	void set_scope(ExpressionInfo&);
	bool is_inside_loop_body(const Block*) const;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
