#ifndef QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H
#define QOR_GL_SL_TRANSFORM_UNUSED_VARIABLE_REMOVER_H

#include <cstdint>
#include <memory>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/definition_flow.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

class BodyRecord;

/** Deletes variables never mentioned, assignments and initializers whose
value is never read, and expression statements without side effects.
Which values are read is the answer of the analysis of the stage's
definitions; a value one function leaves in a global that another mentions
stays, as the walk does not follow calls. */
class UnusedVariableRemover: private TraversingVisitor
{
private:
	using Definition = DefinitionFlow::Definition;

	struct VariableInfo
	{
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
		const Statement* statement = nullptr;
		/** The block that declares it. */
		Block* block = nullptr;
		Statement* declaration = nullptr;
		/** A local or parameter of a body already visited.  No other body
		sees it, so the questions about other bodies leave it out. */
		bool finished = false;
	};

	/** The variables met, in one array with an open-addressed index: a
	heap node per variable on every run cost more than the lookups. */
	class VariableTable
	{
	private:
		struct Slot
		{
			const Statement* declaration = nullptr;
			std::uint32_t index = 0;
		};

		std::vector<VariableInfo> infos;
		std::vector<Slot> slots;
		unsigned shift = 64;

	public:
		/** The info of a declaration, added if missing.  Valid until the
		next one is added. */
		VariableInfo& operator[](Statement*);
		VariableInfo* find(const Statement*);
		const VariableInfo* find(const Statement* d) const { return const_cast<VariableTable*>(this)->find(d); }
		std::vector<VariableInfo>::const_iterator begin() const { return infos.begin(); }
		std::vector<VariableInfo>::const_iterator end() const { return infos.end(); }

	private:
		Slot& find_slot(const Statement*);
		void grow();
	};

	Stage* stage = nullptr;
	VariableTable variables;
	std::vector<Statement*> function_locals;
	/** Made only when no record lends its own: most runs have one, and an
	unused flow costs its making and release on every run. */
	std::unique_ptr<DefinitionFlow> own_flow;
	/** A statement or an initial value that may go, with the write the
	analysis knows it by. */
	struct Written
	{
		Node* removed;
		const Node* definition;
		const Statement* statement;
	};
	std::vector<Written> definitions;
	/** The variable that the assignment being visited overwrites whole. */
	const VariableReference* plain_target = nullptr;
	Assignment* r_assignment = nullptr;
	bool in_struct = false;
	bool in_parameters = false;
	FunctionDeclaration* current_function = nullptr;
	/** The top statement of the body being visited. */
	const Statement* current_statement = nullptr;
	NodeSet unused_nodes;
	/** A statement kept for its value's effects lost its assignment. */
	bool kept_effects = false;
	FunctionScope changed_functions;
	StatementSet changed_statements;
	FunctionEffects effects;

public:
	/** True when something was deleted or a statement kept only its
	value's effects.  Asks the record's kept walks of
	the bodies which values are read, if given a record. */
	bool apply(Stage&, BodyRecord* = nullptr);
	/** The bodies the last run deleted something from. */
	const FunctionScope& get_changed_functions() const { return changed_functions; }
	/** The top statements of those bodies that it changed, added or deleted. */
	const StatementSet& get_changed_statements() const { return changed_statements; }

private:
	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(Assignment&) override;
	void visit(ExpressionStatement&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;

	bool kept_by_other_calls(const Definition&) const;
	void mark_unused_variables();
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
