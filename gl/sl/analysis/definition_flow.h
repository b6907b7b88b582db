#ifndef QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H
#define QOR_GL_SL_ANALYSIS_DEFINITION_FLOW_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include "gl/sl/pointer_set.h"
#include "gl/sl/analysis/reaching_definitions.h"
#include "gl/sl/analysis/detail/chunks.h"
#include "gl/sl/analysis/detail/definition_walker.h"
#include "gl/sl/analysis/detail/node_index.h"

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
shared variables.  A call that emits or may discard is an exit of its caller.
Passes ask about a write by its node: the assignment, the increment, the
argument or the declaration; and about a read by the reference it starts
from.

The walk of each top statement of a body (of a short body, of the whole
body) is kept until its statement changes.  A later apply walks the
statements that changed and takes the others as they were where the same
definitions reach their variables as before and what their calls do, whether
they exit and which arguments they write, is as before.
What lies outside the bodies is walked on every apply; a variable of the
stage handed back or not any more, or given an initial value, forgets every
walk.  Whoever changes a body says which of its top statements changed
(forget_statements), or that the whole body did (forget).  The units stay in
place from apply to apply, found by their statements: an apply walks from
the first statement that changed until, past the last one, what reaches the
statements is as before, and moves only the units between when statements
came or went. */
class DefinitionFlow: private Detail::DefinitionWalker
{
public:
	using Definition = ReachingDefinitions::Definition;
	using Read = ReachingDefinitions::Read;
	using DefinitionWalker::hands_back;

private:
	template<typename T>
	using NodeIndex = Detail::NodeIndex<T>;

	struct Body
	{
		/** The units in the order of their statements, kept in the flow's
		store, and their statements. */
		std::vector<Unit*> units;
		std::vector<Statement*> statements;
		NodeIndex<Unit> units_by_statement;
		/** Those whose statements changed since the last walk; all of them
		when the whole body did. */
		std::vector<Unit*> unsettled;
		bool all_unsettled = false;
		/** Its units that discard or make a call that exits. */
		unsigned n_stopping = 0;
		/** The functions its units call, with the number of calls. */
		std::vector<std::pair<const Node*, unsigned>> callees;
		Unit parameters;
		/** What the exits at the end of the body saw. */
		Unit end;
		/** What its exits read. */
		std::vector<Statement*> handed;
		/** Something changed since its last walk. */
		bool pending = true;
		/** The flow's count of walks at its last walk, and at the last one
		that changed what its calls do. */
		std::uint64_t walked = 0;
		std::uint64_t calls_changed_at = 0;
		/** Marks it among the stage's bodies on the apply under way. */
		unsigned listed = 0;
		/** What a call of it did to its caller's walk when it was last
		walked: whether it exits, and how it writes each argument. */
		bool calls_known = false;
		bool call_exits = false;
		std::uint64_t call_writes = 0;

		Body() = default;
		~Body();
	};

	/** A unit walked again, in its place, and what it held before. */
	struct Rewalked
	{
		Unit* unit;
		Unit* fresh;
	};

	std::uint64_t read_stamp = 0;
	/** The body being walked; null outside the bodies. */
	Body* body = nullptr;
	/** The unit walked again, whose definitions serve again for the same
	nodes. */
	Unit* previous = nullptr;
	std::size_t previous_next = 0;
	NodeIndex<Definition*> previous_index;
	bool previous_indexed = false;

	/** The units of the body as it was last walked, how many at its start
	stay, the last change of each variable there, those met since, and the
	last of the units at its end that meets each variable. */
	std::vector<Unit*>* old_units = nullptr;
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
	NodeIndex<Unit* const> last_touch;
	bool touch_indexed = false;
	unsigned touch_scans = 0;
	/** The records of the units of every body, in place while they serve;
	those let go are spare. */
	std::deque<Unit> unit_store;
	std::vector<Unit*> free_units;
	/** Marks the units paired with a statement in the walk of a body. */
	unsigned match_stamp = 0;
	/** Room for the walk of a body, kept to save allocations. */
	std::vector<FunctionDeclaration*> stage_functions;
	std::vector<Definition*> old_parameters;
	std::vector<Statement*> handed_now;
	std::vector<Statement*> middle_statements;
	std::vector<Unit*> matched_units;
	std::vector<Unit*> unit_order;
	std::vector<Statement*> order_statements;
	std::vector<Rewalked> rewalked;
	std::vector<Unit*> added_units;
	std::vector<Statement*> changed_variables;
	/** A body with fewer top statements is walked whole. */
	static const std::size_t min_units = 32;
	/** Whether a call of each function exits, as the bodies found it. */
	std::unordered_map<const FunctionDeclaration*, bool> body_exits;
	/** The bodies whose calls do otherwise since the last apply. */
	PointerSet<const Node*> changed_calls;
	std::uint64_t n_walks = 0;
	unsigned list_stamp = 0;

	/** The stage's variables as the kept walks started from them. */
	std::vector<Global> globals;
	/** The initial values of the stage's variables, kept with the walks of
	the bodies, whose marks are theirs too. */
	std::unordered_map<const Statement*, Definition> initial_values;
	NodeIndex<Global> global_flags;
	/** What lies outside the bodies. */
	Unit outside;
	std::unordered_map<const Node*, Body> bodies;
	/** The definitions of the bodies stay in place; those let go during
	the walk of a body are spare after it. */
	Detail::Chunks<Definition> definition_pool;
	std::vector<Definition*> spare_definitions;
	std::vector<Definition*> released;
	Detail::Chunks<ReadRecord> read_pool;
	std::vector<ReadRecord*> spare_reads;
	NodeIndex<Definition> definition_index;
	NodeIndex<ReadRecord> read_index;

public:
	/** Counts, if given, the answers of the kept walks that a fresh walk of
	the stage gives otherwise; for the tests. */
	unsigned* disagreements = nullptr;

	DefinitionFlow() = default;
	~DefinitionFlow();

	/** Walks what lies outside the bodies and what changed in them. */
	void apply(Stage&);
	/** Forgets the walk of a changed or deleted body. */
	void forget(const Node*);
	/** Forgets the walks of the changed body's top statements given. */
	void forget_statements(const Node*, const StatementSet& changed);
	void forget_all();
	/** The write's definition, or null if the walk met none there. */
	const Definition* get_definition(const Node*) const;
	/** What reaches the variable's read there, whole or through an access;
	null if it is not read. */
	const Read* get_read(const VariableReference*) const;
	/** The walks of bodies over every apply so far; for the tests. */
	std::uint64_t get_n_walks() const { return n_walks; }

private:
	/** Units let go, kept with their storage for the next ones on the
	thread: the passes walk the bodies again on every compile. */
	static std::vector<Unit>& get_spare_units();
	static Unit take_unit();
	static void give_back(Unit&);
	/** A unit of the store, empty. */
	Unit* new_unit();
	void free_unit(Unit*);

	/** The definition made at the node: the one it had if its unit is
	walked again, else a new one. */
	Definition* make_definition(const Node*) override;
	/** Gives a variable first met after the kept start what it held there. */
	void materialize(ReachingDefinitions::Variable&) override;
	Definition& get_initial_value(VariableDeclaration&) override;

	/** Walks the statements outside the bodies and lists the bodies. */
	void walk_outside(std::vector<FunctionDeclaration*>& functions);
	/** Follows the stage's variables that have initial values or are
	handed back where they changed; false if that forgot every walk. */
	bool update_globals();
	/** Lists the stage's bodies and lets go of those deleted. */
	void list_bodies(const std::vector<FunctionDeclaration*>& functions);
	/** Notes what a call of the body walked does to its caller's walk;
	true if that changed. */
	bool update_calls(const FunctionDeclaration&, Body&);
	void walk_body(FunctionDeclaration&, Body&);
	void walk_whole(Body&);
	void walk_units(FunctionDeclaration&, Body&);
	/** Puts the units walked from the first to the end in the places of
	those of the last walk; head and tail are the statements that stayed
	in step at the start and at the end. */
	void commit_units(Body&, std::size_t n, std::size_t head, std::size_t tail, std::size_t first, std::size_t end);
	/** Whether the last walk's units from the one given on hold as they were. */
	bool converged(const std::vector<Unit*>& order, std::size_t);
	/** The last walk's latest change to the variable before the unit given,
	after the kept start. */
	const VariableList* find_old_exit(const Statement*, std::size_t, const Unit*&);
	enum Walked
	{
		PARAMETERS,
		STATEMENT,
		/** The parameters, the body and what it hands back at its end. */
		WHOLE
	};

	/** Walks a top statement or the parameters in place of the unit given,
	if any, whose definitions serve again for the same nodes. */
	void walk_unit(Unit&, Statement*, Unit* previous, Walked);
	/** Takes a unit as it was walked if that holds still, and says so. */
	bool replay(const Unit&, bool handed_changed);
	bool calls_changed(const Unit&) const;
	bool calls_changed(const Body&) const;
	bool calls_changed_since_walk(const Body&) const;
	static void add_callees(Body&, const Unit&);
	static void remove_callees(Body&, const Unit&);
	/** Adds or takes back what a unit's reads and exits saw. */
	static void add_hits(const std::vector<Hit>&);
	static void take_back_hits(const std::vector<Hit>&);
	/** Moves what reaches the reads of the walk under way into records
	that stay in place. */
	void keep_reads(Unit&);
	/** The index names the definitions and reads kept, and those let go
	until their records serve again: a record let go no longer answers for
	its node. */
	void index(const Unit&);
	void rebuild_index();
	/** Lets go of the unit's definitions, spare once the body is walked,
	and its reads. */
	void release(Unit&);
	void free_released();
	/** Takes a deleted body's unit out of the walk. */
	void drop(Unit&);
	void count_disagreements(Stage&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
