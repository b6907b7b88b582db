#ifndef QOR_GL_SL_ANALYSIS_REACHING_DEFINITIONS_H
#define QOR_GL_SL_ANALYSIS_REACHING_DEFINITIONS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "gl/sl/syntax.h"
#include "gl/sl/analysis/detail/chunks.h"

namespace Qor {
namespace GL {
namespace SL {

/** Which definitions of each variable may reach the point that a walk of the
stage has come to, and which of them reach some read.  The walk (see
DefinitionFlow) reports what it meets in the order the code runs:
definitions, reads, and the edges of functions, branches, loops and jumps.  A
loop may run no round, or stop at a break; its increment runs after a round
that reaches the end of the body or a continue, and its reads are read again
at its end, when what later rounds assign is known: a counted read counts
what it finds only then too.  A return or a discard
reads what the function hands back (read_all), in a loop also what later
rounds assign to it; past it the path is taken as going on, which only lets
more reach. */
class ReachingDefinitions
{
public:
	struct Definition
	{
		Node* node = nullptr;
		Assignment::Target target;
		FunctionDeclaration* function = nullptr;
		/** Some read may see it. */
		bool read = false;
		/** The counted reads it may reach, each once, also those it reaches
		on a later round of a loop. */
		unsigned n_reads = 0;
		/** What sees it, counted or not, for a walker that keeps the marks
		of its reads to take them back. */
		unsigned n_marks = 0;
		/** The read that last counted it. */
		std::uint64_t read_stamp = 0;
	};

	/** A definition that a read or an exit saw, and whether it counted. */
	struct Hit
	{
		Definition* definition;
		bool counted;
	};

	using DefinitionList = std::vector<Definition*>;

	/** What reaches one read, for a pass that asks about it. */
	struct Read
	{
		/** The one definition that reaches it, if only one does. */
		const Definition* only = nullptr;
		bool several = false;

		bool reached_only_by(const Definition* def) const { return def && only==def && !several; }
	};

	struct Variable
	{
		Statement* declaration = nullptr;
		/** What may reach the current point.  In a body that has not changed
		the variable yet, only the declaration's value does, which comes
		first if there is one. */
		DefinitionList definitions;
		/** Whether the first definition is the declaration's, which every
		function starts from. */
		bool initialized = false;
		/** The latest change logged for the variable, or none. */
		std::size_t logged = no_change;
		/** Marks the variables of the state being merged. */
		unsigned merge_stamp = 0;
		/** A local of a finished body, left out of the merge at its end. */
		bool retired = false;
		/** The body that last started it from its initial value. */
		unsigned function_seen = 0;
		/** Free for the walking pass to mark what it met. */
		unsigned walker_stamp = 0;
	};

private:
	/** A variable's list kept aside, a range of a pool of lists. */
	struct PathEntry
	{
		Variable* variable;
		std::uint32_t begin;
		std::uint32_t end;
	};

	/** The lists of the variables changed on some paths, one after another
	in flat storage that keeps its capacity from one use to the next. */
	struct PathStates
	{
		std::vector<PathEntry> entries;
		std::vector<Definition*> lists;
		/** Where each path's entries begin. */
		std::vector<std::size_t> starts;

		void clear() { entries.clear(); lists.clear(); starts.clear(); }
	};

	struct Change
	{
		Variable* variable;
		std::size_t previous_logged;
		/** The list before the change, in the pool of saved lists. */
		std::uint32_t saved;
		std::uint32_t n_saved;
	};

	struct LoopRead
	{
		Variable* variable;
		Assignment::Target target;
		Read* read;
		/** A counted read, and the definitions it counted so far, a range
		of the store's list. */
		bool counts;
		std::uint32_t counted_begin;
		std::uint32_t counted_end;
	};

	struct Branch
	{
		std::size_t mark;
		std::size_t outer_scope;
		PathStates after_body;
	};

	struct Loop
	{
		std::size_t mark;
		std::size_t outer_scope;
		std::size_t outer_loop;
		std::vector<LoopRead> outer_reads;
		PathStates breaks;
		PathStates continues;
	};

	struct FunctionMark
	{
		std::size_t mark;
		std::size_t outer_scope;
		std::size_t first_start;
	};

	template<typename T>
	using Chunks = Detail::Chunks<T>;

	/** All that holds memory; an analysis takes the storage a finished one
	left, as the passes run one after another on every compile. */
	struct Storage
	{
		Chunks<Variable> records;
		/** Records by declaration: open addressing, a power of two in size. */
		std::vector<Variable*> index;
		std::size_t n_indexed = 0;
		/** The slots in use, to clear them. */
		std::vector<std::size_t> filled;
		unsigned index_bits = 0;
		Chunks<Definition> definitions;
		/** What the lists held before each change; branches roll back to a
		mark instead of copying every variable. */
		std::vector<Change> changes;
		std::vector<Definition*> saved_lists;
		/** The reads met in the rounds of the innermost loop. */
		std::vector<LoopRead> loop_reads;
		std::vector<LoopRead> finished_reads;
		std::vector<Definition*> loop_counted;
		/** Those of finished branches and loops stay for their storage. */
		std::vector<Branch> branches;
		std::vector<Loop> loops;
		std::vector<FunctionMark> functions;
		PathStates function_end;
		/** The lists that bodies started from their initial values, as they
		were before. */
		PathStates function_start;

		void clear();
	};

	static const std::size_t no_change = ~std::size_t(0);

	Storage store;
	/** The log's length where the innermost branch, loop or function began,
	and where the current loop began. */
	std::size_t scope_mark = 0;
	std::size_t loop_mark = 0;
	unsigned merge_stamp = 0;
	std::uint64_t read_stamp = 0;
	std::vector<Hit>* hits = nullptr;
	/** The number of loops whose rounds are being walked. */
	unsigned round_depth = 0;
	/** Counts the bodies begun. */
	unsigned function_number = 0;
	std::size_t n_branches = 0;
	std::size_t n_loops = 0;
	FunctionDeclaration* current_function = nullptr;

public:
	ReachingDefinitions();
	~ReachingDefinitions();
	ReachingDefinitions(const ReachingDefinitions&) = delete;
	ReachingDefinitions& operator=(const ReachingDefinitions&) = delete;

	/** The variable's record, made on first use; it stays in place. */
	Variable& get_variable(Statement*);
	/** The variable's record if it has one. */
	Variable* find_variable(Statement*);
	/** Moves a finished body's local out of the walk; its record stays.
	Retired before the body's end, it is left out of the merge there. */
	void retire(Statement*);

	/** A definition that surely runs replaces those it overwrites whole;
	one that may not run, or writes an unknown element, adds to them.  Made
	in the record given, whose marks and counts stay, or in the analysis. */
	Definition& define(Variable&, const Assignment::Target&, Node*, bool replaces, Definition* = nullptr);
	/** The declaration's initial value, which every function starts from. */
	Definition& initialize(Variable&, Node*, Definition* = nullptr);
	/** Marks what reaches a read of the target as read, and notes it in the
	record given, which stays in place until the walk ends. */
	void read(Variable&, const Assignment::Target&, Read* = nullptr);
	/** Reads as above and counts the read in what reaches it, for a pass
	that asks how often a definition is read. */
	void count_read(Variable&, const Assignment::Target&, Read* = nullptr);
	/** Marks what reaches the point as read, as at the end of a function;
	in a loop, also what reaches it on later rounds. */
	void read_all(Variable&);
	/** Has the reads and exits list what they see in place of marking and
	counting it; null to mark and count. */
	void set_hits(std::vector<Hit>* h) { hits = h; }
	/** Where the count of reads goes on, for definitions kept from an
	earlier analysis: a read counts a definition once by its stamp. */
	std::uint64_t get_read_stamp() const { return read_stamp; }
	void set_read_stamp(std::uint64_t s) { read_stamp = s; }
	/** What reaches the current point. */
	Definition* const* get_reaching(const Variable& var, std::size_t& count) const
	{
		count = n_reaching(var);
		return var.definitions.data();
	}
	/** Sets what reaches the current point, at the top of a body. */
	void assign(Variable&, Definition* const* begin, Definition* const* end);
	/** Sets what reached the variable where the body started to be walked,
	for a walker that takes up a variable where an earlier walk left it:
	branches and loops begun since go back to it. */
	void start_from(Variable&, Definition* const* begin, Definition* const* end);

	void begin_function(FunctionDeclaration&);
	void end_function();
	void begin_branch();
	/** Between the two branches of an if; the second starts from before the first. */
	void else_branch();
	void end_branch();
	/** Before the initializer, which is no part of the rounds. */
	void begin_loop();
	/** After the initializer, before the condition. */
	void begin_rounds();
	/** After the body, before the increment: continues come here. */
	void end_round();
	void end_loop();
	void loop_break();
	void loop_continue();

	template<typename F>
	void for_each_definition(F&& f) const
	{
		store.definitions.for_each(f);
	}

private:
	/** The storage of finished analyses, for the next ones on the thread. */
	static std::vector<Storage>& get_spare_storage();
	/** Marks what reaches a read with the current stamp, counting it if
	asked, and lists what it counted. */
	template<bool counts>
	void look(const Variable&, const Assignment::Target&, Read*, std::vector<Definition*>* counted = nullptr);
	/** Looks again at a read of a loop at its end, where what later rounds
	assign reaches it too. */
	void look_again(const LoopRead&);
	Variable*& find_slot(Statement*);
	std::size_t n_kept(const Variable&) const;
	std::size_t n_reaching(const Variable&) const;
	DefinitionList& change(Variable&);
	void add_changed_since(std::size_t mark, PathStates&) const;
	void roll_back(std::size_t mark);
	void merge(Variable&, const std::vector<Definition*>& pool, std::uint32_t begin, std::uint32_t end);
	/** Merges one path, or none, with the lists of the mark. */
	void merge(const PathStates*, std::size_t path, std::size_t mark);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
