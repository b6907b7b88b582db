#ifndef QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H
#define QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>
#include "gl/sl/pointer_set.h"
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/reaching_definitions.h"

namespace Qor {
namespace GL {
namespace SL {

class Stage;

/** Walks of a stage that find which definitions reach some read.  Every
write is a definition: an assignment anywhere in an expression, an increment,
an out or inout argument after the call, a declaration.  An operand that may
be skipped is a branch of its own.  At each exit of a function (its end, a
return, a discard, and an emitted vertex) what the function hands back is
read: its out and inout parameters and the stage's outputs, buffer blocks and
shared variables.  Passes ask about a write by its node: the assignment, the
increment, the argument or the declaration; and about a read by the reference
it starts from; both with the function whose body holds it, or null outside
the bodies.

The walk of each top statement of a body is kept until its statement
changes.  A later apply walks the statements that changed and takes the
others as they were where the same definitions reach their variables as
before and nothing they call changed; what lies outside the bodies is walked
on every apply, and a change there to the variables that have initial values
or are handed back forgets every walk.  Whoever changes a body says which of
its top statements stay as they were (forget_statements), or that the whole
body changed (forget). */
class DefinitionFlow: private TraversingVisitor
{
public:
	using Definition = ReachingDefinitions::Definition;
	using Read = ReachingDefinitions::Read;

private:
	using Hit = ReachingDefinitions::Hit;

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
		std::vector<ReadRecord> reads;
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
		/** Its statement is as it was walked. */
		bool settled = true;

		/** Empties it, keeping its storage. */
		void clear();
	};

	/** Nodes to what was found at them: open addressing, a power of two in
	size, entries moved back on erasing. */
	template<typename T>
	class NodeIndex
	{
	private:
		std::vector<std::pair<const Node*, T*>> slots;
		std::size_t n_entries = 0;
		unsigned bits = 0;

	public:
		T* find(const Node*) const;
		/** Keeps an entry already there. */
		void insert(const Node*, T*);
		/** Erases the node's entry if it names that. */
		void erase(const Node*, const T*);
		void clear();

	private:
		std::size_t slot(const Node*) const;
	};

	struct Body
	{
		std::vector<Unit> units;
		Unit parameters;
		/** What the exits at the end of the body saw. */
		Unit end;
		/** The definitions stay in place; those let go are made again. */
		std::deque<Definition> pool;
		std::vector<Definition*> spare;
		NodeIndex<Definition> definitions;
		NodeIndex<ReadRecord> reads;
		/** What its exits read. */
		std::vector<Statement*> handed;
		/** Something changed since its last walk. */
		bool pending = true;

		Body() = default;
		~Body();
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
	std::uint64_t read_stamp = 0;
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

	/** The unit being walked and its body; null body outside the bodies. */
	Unit* unit = nullptr;
	Body* body = nullptr;
	/** The variables the unit met, marked with its stamp. */
	std::vector<ReachingDefinitions::Variable*> met;
	unsigned unit_stamp = 0;
	bool keep_lists = false;
	/** The unit walked again, whose definitions serve again for the same
	nodes. */
	Unit* previous = nullptr;
	std::size_t previous_next = 0;
	std::unordered_map<const Node*, std::size_t> previous_index;
	/** The definitions let go during the walk of a body, spare after it. */
	std::vector<Definition*> released;
	/** What reaches each read of the unit, in chunks that stay in place;
	the first n_read_chunks are in use. */
	std::vector<std::vector<ReadRecord>> reads;
	std::size_t n_read_chunks = 0;
	NodeIndex<Unit> units_by_statement;
	/** The units of the body as it was last walked, and how many at its
	start stay; the last change of each variable there, the variables the
	first of them changed since, and the last of the units at its end that
	meets each variable. */
	std::vector<Unit>* old_units = nullptr;
	std::vector<Statement*> body_statements;
	std::size_t n_prefix = 0;
	struct ExitRef
	{
		const Unit* unit;
		const VariableList* list;
	};
	std::vector<ExitRef> prefix_exits;
	NodeIndex<ExitRef> prefix_index;
	bool prefix_indexed = false;
	PointerSet<const Statement*> materialized;
	std::vector<Statement*> met_declarations;
	NodeIndex<const Unit> last_touch;
	bool touch_indexed = false;
	/** The bodies this apply walks. */
	PointerSet<const Node*> walked;

	/** The stage's variables as the kept walks started from them, and
	those the walk under way met. */
	std::vector<Global> globals;
	std::vector<Global> met_globals;
	/** The initial values of the stage's variables, kept with the walks of
	the bodies, whose marks are theirs too. */
	std::deque<Definition> initial_values;
	std::size_t n_initial_made = 0;
	NodeIndex<Definition> initial_index;
	/** What lies outside the bodies. */
	Unit outside;
	NodeIndex<ReadRecord> outside_reads;
	std::unordered_map<const Node*, Body> bodies;

	/** The last body asked about. */
	mutable const Node* last_function = nullptr;
	mutable const Body* last_body = nullptr;

public:
	/** Walks what lies outside the bodies and what changed in them. */
	void apply(Stage&);
	/** Forgets the walk of a changed or deleted body. */
	void forget(const Node*);
	/** Forgets the walks of a changed body's top statements but those
	given. */
	void forget_statements(const Node*, const StatementSet& settled);
	void forget_all();
	/** Whether a function's exits read the variable: an out or inout
	parameter, an output, a buffer block or a shared variable. */
	static bool hands_back(const VariableDeclaration&, const Stage&, bool parameter);
	/** The write's definition, or null if the walk met none there. */
	const Definition* get_definition(const FunctionDeclaration*, const Node*) const;
	/** What reaches the variable's read there, whole or through an access;
	null if it is not read. */
	const Read* get_read(const FunctionDeclaration*, const VariableReference*) const;

private:
	/** Units let go, kept with their storage for the next ones on the
	thread: the passes walk the bodies again on every compile. */
	static std::vector<Unit>& get_spare_units();
	static Unit take_unit();
	static void give_back(Unit&);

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
	/** The definition made at the node: the one it had if its unit is
	walked again, else a new one. */
	Definition* make_definition(const Node*);
	void note_callee(const FunctionCall&);
	void read_handed_back();

	/** Walks the statements outside the bodies and lists the bodies. */
	void walk_outside(std::vector<FunctionDeclaration*>& functions);
	/** Finds the bodies to walk: those that changed and those calling them. */
	void find_walked(const std::vector<FunctionDeclaration*>& functions);
	void walk_body(FunctionDeclaration&, Body&);
	/** Pairs the statements with the units of the last walk. */
	void match_units(const std::vector<Statement*>&, std::vector<Unit*>& matched, std::vector<char>& taken);
	/** Whether the last walk's units from the one given on hold as they were. */
	bool converged(const std::vector<Unit*>& order, std::size_t);
	/** The last walk's latest change to the variable before the unit given,
	after the kept start. */
	const VariableList* find_old_exit(const Statement*, std::size_t, const Unit*&);
	/** Gives a variable first met after the kept start what it held there. */
	void materialize(ReachingDefinitions::Variable&);
	/** Walks a top statement, or the parameters if null, in place of the
	unit given, if any. */
	void walk_unit(Unit&, Statement*, Unit* previous);
	/** Takes a unit as it was walked if that holds still, and says so. */
	bool replay(const Unit&, bool handed_changed);
	bool calls_walked(const Unit&) const;
	/** Adds or takes back what a unit's reads and exits saw. */
	static void add_hits(const std::vector<Hit>&);
	static void take_back_hits(const std::vector<Hit>&);
	void index(const Unit&);
	void unindex(const Unit&);
	/** Lets go of the unit's definitions. */
	void release(Unit&);
	const Body* find_body(const FunctionDeclaration*) const;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
