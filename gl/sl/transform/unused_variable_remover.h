#ifndef QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H

#include <unordered_map>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/reaching_definitions.h"
#include "gl/sl/transform/function_effects.h"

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
	using Definition = ReachingDefinitions::Definition;

	struct VariableInfo
	{
		Statement* declaration = nullptr;
		/** Where the definitions that reach the walk's point are kept. */
		ReachingDefinitions::Variable* reach = nullptr;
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
	};

	using VariableMap = std::unordered_map<Statement*, VariableInfo>;

	Stage* stage = nullptr;
	VariableMap variables;
	/** Locals and parameters of the bodies already visited.  No other body
	sees them, so the walk of each later body leaves them out. */
	VariableMap finished_locals;
	std::vector<Statement*> function_locals;
	ReachingDefinitions reach;
	/** The variable that the assignment being visited overwrites whole. */
	const VariableReference* plain_target = nullptr;
	/** The variables read when a function ends, so returns need not search. */
	std::vector<VariableInfo*> outputs;
	Assignment* r_assignment = nullptr;
	bool assignment_target = false;
	bool in_struct = false;
	bool in_parameters = false;
	bool composite = false;
	Assignment::Target r_reference;
	FunctionDeclaration* current_function = nullptr;
	/** The loops around the statement being visited. */
	unsigned loop_depth = 0;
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

	ReachingDefinitions::Variable& get_reach(Statement*, VariableInfo&);
	void read(const Assignment::Target&);
	void read(const Assignment::Target&, VariableInfo&);
	void read_outputs();
	void visit_access(Expression& left, Assignment::Target::ChainType, unsigned index);
	bool kept_by_other_calls(const Definition&) const;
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
