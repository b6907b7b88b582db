#ifndef QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_NORMALIZER_H
#define QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_NORMALIZER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>
#include "gl/version.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

struct Features;
struct Stage;

/** Splits a statement in which a call, an assignment or an increment may
write what another part of the statement reads or writes: each such
operation becomes a statement of its own, and the operands evaluated before
it that it may change are held in temporaries first.  Operands are thus
evaluated left to right, an inout argument's value is taken at its place
among the arguments, and the left side of a compound assignment is read
before the right side runs, whatever order a driver or a later pass would
pick.  A call whose effects are opaque may write any variable declared
outside the function.  Other statements stay as they are. */
class EvaluationOrderNormalizer
{
private:
	using VariableSet = std::set<Statement*>;

	struct Pending
	{
		NodePtr<Expression>* slot = nullptr;
		/** The call whose out argument the operand picks the element of. */
		const FunctionCall* place_of = nullptr;
		/** The value an inout argument or a compound assignment reads from
		the place in slot. */
		FunctionCall* inout_call = nullptr;
		Assignment* compound = nullptr;
	};

	struct Event;

	FunctionEffects effects;
	FunctionDeclaration* function = nullptr;
	/** The function's variables, collected once a statement needs them. */
	VariableSet locals;
	bool locals_collected = false;
	Block* block = nullptr;
	NodeList<Statement>::iterator insert_point;
	/** Where the statements split off are collected, in order. */
	NodeList<Statement>* pre = nullptr;
	Block* scope = nullptr;
	std::vector<Pending> pending;
	std::map<const FunctionCall*, std::vector<NodePtr<Statement>>> copy_backs;
	std::map<const Assignment*, VariableDeclaration*> held_compounds;
	std::vector<Event> events;
	/** Whether the output's GLSL can copy an array whole, and from which
	version on. */
	bool whole_arrays = true;
	Version whole_array_version;
	Version* required_version = nullptr;
	bool changed = false;

public:
	EvaluationOrderNormalizer();
	~EvaluationOrderNormalizer();

	/** Whether anything was split; the stage needs resolving then.  The
	features tell whether whole arrays can be copied. */
	bool apply(Stage&, const Features&);

private:
	void walk_function(FunctionDeclaration&);
	void collect_locals();
	void walk_block(Block&);
	void walk_statement(Block&, NodeList<Statement>::iterator&);
	void walk_iteration(Block&, NodeList<Statement>::iterator, Iteration&);

	/** Whether the expression evaluates an operation that conflicts with
	another part of it; root_write leaves the outermost assignment, whose
	store comes last, out of the comparison. */
	bool needs_split(Expression&, bool root_write);
	void collect_value(Expression&);
	void collect_place(Expression&, const FunctionCall*);
	void collect_call(FunctionCall&);
	void push_effect(const FunctionEffects::Effects&, std::size_t begin);
	bool conflict(const Event&, const Event&) const;
	/** Whether a part of the statement other than the call reads a variable
	declared outside the function. */
	bool reads_outside(Expression&, bool root_store, const FunctionCall&);

	/** Splits the statement's expression into the list given. */
	void split(NodePtr<Expression>&, bool root, NodeList<Statement>&, Block&);
	void split_value(NodePtr<Expression>&);
	void split_place(NodePtr<Expression>&, const FunctionCall*);
	void split_call(NodePtr<Expression>&, bool root);
	void split_assignment(NodePtr<Expression>&, bool root);
	void split_increment(NodePtr<Expression>&, bool root);
	void split_logical(NodePtr<Expression>&);
	void split_ternary(NodePtr<Expression>&);
	/** Splits a branch into the block; its value goes to result unless that is null. */
	void split_branch(NodePtr<Expression>&, Block&, VariableDeclaration* result);

	/** Holds the pending operands that what is about to run may change. */
	void hold_for(const FunctionEffects::Effects&);
	void hold(Pending&);
	void lift(NodePtr<Expression>&, const FunctionCall*);
	bool reads_changed(Expression&, const FunctionEffects::Effects&);
	/** An array's size comes from the initialiser, or else from array_size. */
	VariableDeclaration* add_temporary(TypeDeclaration*, NodePtr<Expression>, const Expression* array_size = nullptr);
	/** Stores a held array element by element, where the output cannot
	copy it whole. */
	void add_element_copies(NodePtr<Expression> target, NodePtr<Expression> value, std::int64_t size);
	void add_write(FunctionEffects::Effects&, Expression*);
	FunctionEffects::Effects own_effects(FunctionCall&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
