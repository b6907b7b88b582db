#ifndef QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/function_effects.h"
#include "gl/sl/transform/stable_list.h"

namespace Qor {
namespace GL {
namespace SL {

/** Deletes variables never mentioned, assignments and initializers whose
value is never read, and expression statements without side effects.
Outputs, buffer blocks and out or inout parameters are read when their
function ends or returns. */
class UnusedVariableRemover: private TraversingVisitor
{
private:
	struct AssignmentInfo
	{
		Node* node = nullptr;
		Assignment::Target target;
		/** Read somewhere; which reads see a value matters no further. */
		bool used = false;
		unsigned loop_depth = 0;
		FunctionDeclaration* function = nullptr;
	};

	struct VariableInfo
	{
		std::vector<AssignmentInfo*> assignments;
		bool initialized = false;
		bool output = false;
		bool referenced = false;
		/** A top-level variable of the stage. */
		bool global = false;
		/** For a top-level variable: some function reads it. */
		bool read_in_function = false;
		/** For a top-level variable: a function that mentions it, and whether
		others do too.  The remover does not follow calls, so these decide
		whether a value left by one function may be seen by another. */
		bool many_users = false;
		FunctionDeclaration* user = nullptr;
		/** Null for top-level variables. */
		FunctionDeclaration* function = nullptr;
		/** The block that declares it. */
		Block* block = nullptr;
		/** The latest change logged for the variable, or none. */
		std::size_t logged = no_change;
		/** Marks the variables of the state being merged. */
		unsigned merge_stamp = 0;
	};

	using VariableMap = std::unordered_map<Statement*, VariableInfo>;
	using AssignmentList = std::vector<AssignmentInfo*>;
	struct PathEntry
	{
		Statement* variable;
		VariableInfo* info;
		AssignmentList assignments;
	};

	/** Lists of the variables assigned on one path, one for each variable. */
	using PathState = std::vector<PathEntry>;

	struct Change
	{
		Statement* variable;
		/** Stays in place while the change is logged. */
		VariableInfo* info;
		AssignmentList previous;
		std::size_t previous_logged;
	};

	static const std::size_t no_change = ~std::size_t(0);

	Stage* stage = nullptr;
	VariableMap variables;
	/** Locals and parameters of the bodies already visited.  No other body
	sees them, so the walk of each later body leaves them out. */
	VariableMap finished_locals;
	std::vector<Statement*> function_locals;
	StableList<AssignmentInfo> assignments;
	/** The variable that the assignment being visited overwrites whole. */
	const VariableReference* plain_target = nullptr;
	/** The variables read when a function ends, so returns need not search. */
	std::vector<VariableInfo*> outputs;
	Assignment* r_assignment = nullptr;
	bool assignment_target = false;
	bool in_struct = false;
	bool in_parameters = false;
	bool composite = false;
	unsigned loop_depth = 0;
	std::vector<Node*> loop_ext_refs;
	/** What the lists held before each change; branches roll back to a mark
	instead of copying every variable.  The flags only ever grow, so only the
	lists are logged.  A deque grows without the large moves of a vector. */
	std::deque<Change> changes;
	/** The log's length where the innermost branch, loop or function began,
	and where the current loop began. */
	std::size_t scope_mark = 0;
	std::size_t loop_mark = 0;
	unsigned merge_stamp = 0;
	/** States at the break and continue statements of the current loop, as
	the lists that differ from the loop's start. */
	std::vector<PathState> break_states;
	std::vector<PathState> continue_states;
	Assignment::Target r_reference;
	FunctionDeclaration* current_function = nullptr;
	NodeSet unused_nodes;
	FunctionScope changed_functions;
	FunctionEffects effects;

public:
	/** True when something was deleted. */
	bool apply(Stage&);
	/** The bodies the last run deleted something from. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(ExpressionStatement&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;

	void record_assignment(const Assignment::Target&, Node*);
	void read(const Assignment::Target&, Node*);
	void read(const Assignment::Target&, Node*, VariableInfo&);
	void read_outputs();
	void visit_access(Expression& left, Assignment::Target::ChainType, unsigned index, Node&);
	AssignmentList& change_assignments(Statement*);
	AssignmentList& change_assignments(Statement*, VariableInfo&);
	PathState get_changed_since(std::size_t mark) const;
	PathState get_values_at(std::size_t mark) const;
	void roll_back(std::size_t mark);
	void merge(Statement*, VariableInfo&, const AssignmentList& from);
	void merge(const PathState& from, std::size_t mark);
	bool kept_by_other_calls(const AssignmentInfo&) const;
	void mark_unused_variables(const VariableMap&);
	/** Takes out of the removal set what would lose a side effect, keeping
	the effect alone where the value goes. */
	void keep_side_effects();
	bool keep_statement_effects(ExpressionStatement&);
	bool keep_declaration_effects(VariableDeclaration&);
	void finish_locals();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
