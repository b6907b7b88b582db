#ifndef QOR_GL_SL_TRANSFORM_EXPRESSION_INLINER_H
#define QOR_GL_SL_TRANSFORM_EXPRESSION_INLINER_H

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>
#include "gl/sl/pointer_set.h"
#include "gl/sl/visitor.h"
#include "gl/sl/analysis/definition_flow.h"
#include "gl/sl/transform/body_record.h"
#include "gl/sl/transform/function_effects.h"
#include "gl/sl/transform/stable_list.h"

namespace Qor {
namespace GL {
namespace SL {

/** Replaces reads of a variable by a copy of the value last assigned to it,
when that value is a literal or a plain reference, or is read only once, and
nothing in between can change it, and only where the reaching definitions
show that value alone reaches the read.  The assignments left unused are
removed by other passes. */
class ExpressionInliner: private TraversingVisitor
{
private:
	struct ExpressionInfo;

	struct ExpressionUse
	{
		NodePtr<Expression>* reference = nullptr;
		Block* ref_scope = nullptr;
		/** The loop whose condition or increment holds the use. */
		const Iteration* header = nullptr;
		/** Null outside function bodies. */
		const FunctionDeclaration* function = nullptr;
		/** The statement of the function's body that holds the use. */
		const Statement* statement = nullptr;
		ExpressionInfo* containing = nullptr;
		/** The value's next use. */
		ExpressionUse* next = nullptr;
		bool blocked = false;
		/** In an operand that may not be evaluated. */
		bool conditional = false;
		/** Counts the uses in the order met. */
		std::size_t order = 0;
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
		bool trivial = false;
		bool blocked = false;
		/** The target is one of the globals; each value of a variable
		inherits this from the one before, sparing the set a lookup. */
		bool global = false;
		/** Evaluating the expression writes something or calls what does:
		it may only be moved, never copied. */
		bool side_effects = false;
		/** The declaration that the value initializes, or null. */
		VariableDeclaration* declaration = nullptr;
		const Statement* statement = nullptr;
		/** The value whose expression holds this one's assignment. */
		ExpressionInfo* outer = nullptr;
		/** The write that made the value, which counts its reads; none for
		the globals. */
		const ReachingDefinitions::Definition* definition = nullptr;
	};

	/** The latest value of each whole variable met: asked for every read,
	so kept in one open table, not in a node each.  The slots stay in place
	as the table grows, so a slot may be held meanwhile. */
	class WholeValues
	{
	private:
		struct Entry
		{
			const Statement* declaration = nullptr;
			ExpressionInfo** slot = nullptr;
		};

		std::vector<Entry> table;
		std::size_t count = 0;
		StableList<ExpressionInfo*> slots;

		std::size_t first_place(const Statement* decl) const
		{ return static_cast<std::size_t>(pointer_hash(decl)>>32)&(table.size()-1); }
		void grow();

	public:
		/** The slot of a variable, or null if it was never met.  Asked for
		every read. */
		ExpressionInfo** find(const Statement* decl) const
		{
			if(table.empty())
				return nullptr;
			for(std::size_t i=first_place(decl); ; i=(i+1)&(table.size()-1))
			{
				if(table[i].declaration==decl)
					return table[i].slot;
				if(!table[i].declaration)
					return nullptr;
			}
		}
		/** The slot of a variable, empty if it was never met. */
		ExpressionInfo*& operator[](const Statement*);
	};

	StableList<ExpressionInfo> expressions;
	StableList<ExpressionUse> uses;
	/** The latest values by target: whole variables, looked up far more
	often, apart from their parts. */
	WholeValues whole_assignments;
	std::map<Assignment::Target, ExpressionInfo*> part_assignments;
	/** The latest values replaced inside the ifs being walked, with the
	values they replaced: the else branch starts from those before the if. */
	std::vector<std::pair<ExpressionInfo**, ExpressionInfo*>> replaced_in_branches;
	unsigned branch_depth = 0;
	/** Top-level variables, whose values are never copied. */
	std::vector<Statement*> globals;
	FunctionEffects effects;
	/** The record's walks, or a walk of its own. */
	DefinitionFlow own_flow;
	DefinitionFlow* flow = nullptr;
	/** The values whose expressions write a variable, or read it through a
	call: what reads or writes it next ends them.  The lists are emptied as
	their values are ended. */
	std::unordered_map<const Statement*, std::vector<ExpressionInfo*>> writers;
	std::unordered_map<const Statement*, std::vector<ExpressionInfo*>> call_readers;
	/** The values whose expressions call anything, do what no variable
	describes, or have side effects. */
	std::vector<ExpressionInfo*> call_values;
	std::vector<ExpressionInfo*> opaque_values;
	std::vector<ExpressionInfo*> effect_values;
	/** The values whose expressions are being visited, innermost last. */
	std::vector<ExpressionInfo*> value_stack;
	/** The uses met so far, the first of the outermost expression being
	visited, and the first of the innermost assignment, increment or call:
	those of its operands run before it writes. */
	std::size_t n_recorded = 0;
	std::size_t expression_start = 0;
	std::size_t sequenced_from = 0;
	/** The uses in the out and inout arguments of the call whose effects are
	being recorded.  Drivers find where those go again after the call. */
	std::vector<std::pair<std::size_t, std::size_t>> output_places;
	unsigned expression_depth = 0;
	/** Operands of "&&", "||" and "?:" that may be skipped. */
	unsigned conditional_depth = 0;
	ExpressionInfo* r_ref_info = nullptr;
	ExpressionInfo* r_found_info = nullptr;
	bool r_trivial = false;
	bool access_read = true;
	bool access_write = false;
	bool iteration_init = false;
	bool in_parameters = false;
	Block* iteration_body = nullptr;
	/** The increment of the innermost loop, visited at the end of its body. */
	NodePtr<Expression>* loop_increment = nullptr;
	const Iteration* loop = nullptr;
	bool in_loop_header = false;
	/** The bodies of the loops around the current statement, innermost last.
	A write anywhere in the outermost reaches every read of it on the next round. */
	std::vector<const Block*> loop_bodies;
	const FunctionDeclaration* current_function = nullptr;
	const Statement* current_statement = nullptr;
	FunctionScope changed_functions;
	StatementSet changed_statements;
	bool global_changed = false;
	/** What the bodies walked met, for the record to keep where nothing
	was copied into them; the last is the body being walked. */
	BodyRecord* record = nullptr;
	std::vector<std::pair<const FunctionDeclaration*, BodyRecord::Uncopied>> walked_bodies;
	bool in_walked_body = false;
	/** The variables outside the bodies met so far, and how many of them
	are met as in the last run. */
	std::vector<BodyRecord::OutsideValue> outside_values;
	std::size_t n_outside_as_before = 0;
	/** Whether each function called is unchanged since a run copied
	nothing into it, and so are those it calls. */
	std::unordered_map<const FunctionDeclaration*, bool> settled_callees;

public:
	/** Asks the record's kept walks of the bodies what reaches the reads,
	if given a record, and skips the bodies where the record says a run
	copied nothing and nothing it depends on changed since. */
	bool apply(Stage&, BodyRecord* = nullptr);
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
	void visit(StructDeclaration&) override;
	void visit(VariableReference&) override;
	void visit(MemberAccess&) override;
	void visit(Swizzle&) override;
	void visit(UnaryExpression&) override;
	void visit(BinaryExpression&) override;
	void visit(Assignment&) override;
	void visit(TernaryExpression&) override;
	void visit(Conditional&) override;
	void visit(FunctionCall&) override;
	void visit(VariableDeclaration&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Iteration&) override;
	void visit(Return&) override;
	void visit(Jump&) override;
	void visit(NodePtr<Expression>&) override;
	void visit_value(ExpressionInfo*, NodePtr<Expression>&);
	/** Whether the last run's finding of nothing to copy in the body
	holds still. */
	bool is_uncopied(const FunctionDeclaration&);
	bool is_settled_callee(const FunctionDeclaration&);
	/** The value of a variable of the stage that carries none to copy. */
	ExpressionInfo& add_opaque_variable(Statement*);
	void note_outside_value(const ExpressionInfo&);
	/** Whether the value may be copied to every use it alone reaches: a
	literal or a plain reference, or read once. */
	static bool copyable(const ExpressionInfo&);
	bool move_value(ExpressionInfo&);
	void record_use(NodePtr<Expression>&, ExpressionInfo&);
	/** Whether a use sees the value alone on every path to it.  Asked after
	the walk, of the uses that may receive a copy, while the reference is the
	one read. */
	bool reached_only_by(const ExpressionUse&, const ExpressionInfo&) const;

	/** Visits what an assignment, an increment or a call writes.  A call's
	out arguments are written after it runs: their variables go to the list. */
	void visit_written(NodePtr<Expression>&, bool read, std::vector<Statement*>* later = nullptr);
	ExpressionInfo* find_whole(const Statement*) const;
	/** Where the latest value of a whole variable is kept, or null.  The map
	keeps its entries in place, so the slot may be held while it grows. */
	ExpressionInfo** find_whole_slot(const Statement*);
	void set_assignment(ExpressionInfo&);
	/** Records a write to the variable whose latest value is in the slot. */
	void record_write(ExpressionInfo&, ExpressionInfo*& whole);
	/** Ends an earlier value that the write being recorded overlaps. */
	void block_overwritten(ExpressionInfo&);
	void block_carried_uses(ExpressionInfo&);
	void record_plain_write(Statement*);
	void record_call_effects(const FunctionCall&);
	/** Ends the values that may not move past a read or a write of the
	variable, and notes the write in the values being visited. */
	void note_read(const Statement*, bool global);
	void note_write(const Statement*, bool global);
	/** Ends a value.  Its uses met earlier in the same expression, outside
	the operands of what ends it, may be evaluated after that. */
	void end_value(ExpressionInfo&, std::size_t before);
	/** Ends the values of the list except those being visited. */
	void end_values(std::vector<ExpressionInfo*>&, std::size_t before);
	void end_values(std::unordered_map<const Statement*, std::vector<ExpressionInfo*>>& lists, const Statement* decl, std::size_t before)
	{
		// Most stages have no value that writes or calls anything.
		if(lists.empty())
			return;
		auto i = lists.find(decl);
		if(i!=lists.end())
			end_values(i->second, before);
	}
	void note_side_effects();
	/** Notes the current block as the one that assigns the value. */
	void set_scope(ExpressionInfo&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
