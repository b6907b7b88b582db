#ifndef QOR_GL_SL_ANALYSIS_DETAIL_DEFINITION_WALKER_H
#define QOR_GL_SL_ANALYSIS_DETAIL_DEFINITION_WALKER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/reaching_definitions.h"

namespace Qor {
namespace GL {
namespace SL {

struct Stage;

namespace Detail {

/** Walks statements in the order the code runs and tells ReachingDefinitions
what they define and read, noting in the unit under way what it met.  Where
a definition lives, and what a variable first met held before the walk
started, is for the record of the walks to say. */
class DefinitionWalker: protected TraversingVisitor
{
public:
	using Definition = ReachingDefinitions::Definition;
	using Read = ReachingDefinitions::Read;

protected:
	using Hit = ReachingDefinitions::Hit;

	class ExitFinder;

	struct ReadRecord
	{
		const VariableReference* node = nullptr;
		Read read;
	};

	/** A variable's list at one point, a range of a unit's pool of lists. */
	struct VariableList
	{
		Statement* variable;
		std::uint32_t begin;
		std::uint32_t end;
	};

	/** What the walk of a top statement of a body found, or of its
	parameters. */
	struct Unit
	{
		/** Null for the parameters. */
		const Statement* statement = nullptr;
		/** Those it made, in the body's pool. */
		std::vector<Definition*> definitions;
		std::vector<ReadRecord*> reads;
		/** What its reads and exits saw, taken back when it is walked again. */
		std::vector<Hit> hits;
		/** The variables it met with what reached them at its start, and
		those it changed with what reaches them at its end. */
		std::vector<VariableList> entry;
		std::vector<VariableList> exit;
		std::vector<Definition*> lists;
		std::vector<Statement*> locals;
		/** The functions its calls run. */
		std::vector<const Node*> callees;
		/** It reads what the function hands back. */
		bool exits = false;
		/** It discards or makes a call that exits. */
		bool stops = false;
		/** Its statement is as it was walked. */
		bool settled = true;
		/** Marks it paired with a statement in the walk of its body. */
		unsigned stamp = 0;

		/** Empties it, keeping its storage. */
		void clear();
		/** Whether it holds storage for later walks. */
		bool has_room() const;
	};

	/** A variable of the stage that every body starts from. */
	struct Global
	{
		const Statement* declaration;
		bool handed;
		bool initialized;

		bool operator==(const Global& g) const { return declaration==g.declaration && handed==g.handed && initialized==g.initialized; }
	};

	Stage* stage = nullptr;
	std::unique_ptr<ReachingDefinitions> reach;
	/** Whether a call of each function is an exit of its caller. */
	std::unordered_map<const FunctionDeclaration*, bool> exiting_functions;
	/** What every exit reads: the stage's, then the current function's. */
	std::vector<ReachingDefinitions::Variable*> handed_back;
	std::size_t n_global_handed = 0;
	std::vector<Statement*> function_locals;
	FunctionDeclaration* current_function = nullptr;
	/** The target of the access being visited, built up step by step, and
	the reference it starts from. */
	Assignment::Target r_target;
	const VariableReference* r_root = nullptr;
	bool composite = false;
	/** The access being visited is written without being read first. */
	bool write_only = false;
	bool in_struct = false;
	bool in_parameters = false;
	/** What the arguments of the calls being visited write when the calls
	return. */
	std::vector<std::pair<Assignment::Target, Node*>> pending_writes;

	/** The unit being walked; null outside the walks. */
	Unit* unit = nullptr;
	/** The variables the unit met, marked with its stamp. */
	std::vector<ReachingDefinitions::Variable*> met;
	unsigned unit_stamp = 0;
	bool keep_lists = false;
	/** What reaches each read of the unit, in chunks that stay in place;
	the first n_read_chunks are in use. */
	std::vector<std::vector<ReadRecord>> reads;
	std::size_t n_read_chunks = 0;

	/** The stage's variables the walk under way met, and all those
	declared. */
	std::vector<Global> met_globals;
	std::vector<const Statement*> top_variables;
	/** Where the bodies met outside them go. */
	std::vector<FunctionDeclaration*>* outside_functions = nullptr;

public:
	/** Whether a function's exits read the variable: an out or inout
	parameter, an output, a buffer block or a shared variable. */
	static bool hands_back(const VariableDeclaration&, const Stage&, bool parameter);

protected:
	virtual ~DefinitionWalker() = default;

	/** The definition made at the node, or null outside the bodies. */
	virtual Definition* make_definition(const Node*) = 0;
	/** Gives a variable met for the first time what it held where the walk
	started. */
	virtual void materialize(ReachingDefinitions::Variable&) = 0;
	virtual Definition& get_initial_value(VariableDeclaration&) = 0;

	using TraversingVisitor::visit;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionCall&) override;
	void visit(StructDeclaration&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;

	/** Visits an operand as a value read whole. */
	void visit_read(NodePtr<Expression>&);
	/** Visits what is written, reading it too unless write_only; the target
	is left in r_target. */
	void visit_target(NodePtr<Expression>&, bool read);
	void visit_access(Expression& left, Assignment::Target::ChainType, unsigned index);
	/** The variable's record, its list at the unit's start noted when the
	unit first meets it. */
	ReachingDefinitions::Variable& meet(Statement*);
	void meet(ReachingDefinitions::Variable&);
	ReadRecord& next_read();
	void read(const Assignment::Target&);
	void define(const Assignment::Target&, Node*);
	void note_callee(const FunctionCall&);
	bool is_exit(const FunctionCall&);
	void read_handed_back();
};

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
