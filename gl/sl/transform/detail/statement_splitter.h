#ifndef QOR_GL_SL_TRANSFORM_DETAIL_STATEMENT_SPLITTER_H
#define QOR_GL_SL_TRANSFORM_DETAIL_STATEMENT_SPLITTER_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "gl/version.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/transform/detail/evaluation_conflict_finder.h"

namespace Qor {
namespace GL {
namespace SL {

struct Features;
struct Stage;

namespace Detail {

/** The precisions a stage gives int and float values declared without one,
ranked from lowp 1 to highp 3; 0 where the stage gives none. */
struct DefaultPrecisions
{
	int int_rank = 0;
	int float_rank = 0;
};

NodePtr<Expression> make_reference(VariableDeclaration&, TypeDeclaration*);
NodePtr<Expression> make_bool(bool);
NodePtr<Expression> make_not(NodePtr<Expression>);
NodePtr<Statement> make_assignment(NodePtr<Expression> target, NodePtr<Expression> value);

/** Whether a value of the type holds an array, which GLSL 1.10 and ES 1.00
can neither initialise nor assign whole. */
bool holds_array(TypeDeclaration*);

/** A variable or a part of one picked by members and by subscripts that
are literals or variables: reading it again reads the same. */
bool is_plain_place(const Expression&);

/** Copies of values that hold arrays: whole where the output's GLSL has
array initialisers, raising the version the stage needs to theirs, else
member by member and element by element. */
class ArrayCopies
{
private:
	bool whole_arrays = true;
	Version whole_array_version;
	Version* required_version = nullptr;

public:
	/** The features tell whether whole arrays can be copied; the stage's
	required version is raised where the output copies them. */
	void set_target(Stage&, const Features&);

	/** Whether the output can copy arrays whole. */
	bool has_whole_arrays() const { return whole_arrays; }
	/** Whether a value of the type is stored piece by piece: it holds an
	array and the output can neither initialise nor assign one whole.  size
	is the value's, if an array. */
	bool copies_in_pieces(TypeDeclaration*, const Expression* size) const;
	/** Whether a value stored in the place is stored piece by piece. */
	bool copies_in_pieces(const Expression& place) const;
	/** Gives the variable the value: as its initialiser, or in assignments
	appended to the list, which follow the declaration.  A value copied in
	pieces is evaluated once for each piece. */
	void initialise(VariableDeclaration&, TypeDeclaration*, NodePtr<Expression>, NodeList<Statement>&);
	/** Stores the value in the variable, piece by piece where needed. */
	void store(VariableDeclaration&, TypeDeclaration*, NodePtr<Expression>, NodeList<Statement>&);
	/** Stores the value in the place piece by piece, in assignments
	appended to the list.  Both are evaluated once for each piece. */
	void store_pieces(const NodePtr<Expression>& place, NodePtr<Expression>, NodeList<Statement>&);

private:
	/** Raises the version required where a value of the type is copied whole. */
	void require_whole_copies(TypeDeclaration*);
	void add_piece_copies(NodePtr<Expression>& target, NodePtr<Expression>& value, const Expression* size, bool last, NodeList<Statement>&);
};

/** Splits a statement's expression so that each operation that may write
is a statement of its own, and holds in temporaries the operands evaluated
before it that it may change. */
class StatementSplitter
{
private:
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

	FunctionEffects& effects;
	/** The function's variables; temporaries are added. */
	VariableSet& locals;
	/** Where the statements split off are collected, in order. */
	NodeList<Statement>* pre = nullptr;
	Block* scope = nullptr;
	std::vector<Pending> pending;
	std::map<const FunctionCall*, std::vector<NodePtr<Statement>>> copy_backs;
	std::map<const Assignment*, VariableDeclaration*> held_compounds;
	ArrayCopies array_copies;
	DefaultPrecisions defaults;
	/** The temporaries' names, fresh in the stage. */
	std::unique_ptr<FreshNames> names;

public:
	StatementSplitter(FunctionEffects&, VariableSet& locals);

	/** Starts on a stage.  The features tell whether whole arrays can be
	copied; the stage's required version is raised where the output copies
	them. */
	void set_target(Stage&, const Features&);

	/** Splits the expression in slot; the statements split off go to the
	list, to be placed before the statement in the block. */
	void split(NodePtr<Expression>& slot, bool root, NodeList<Statement>&, Block&);

	const ArrayCopies& get_array_copies() const { return array_copies; }

	/** Declares a temporary of the block with the list, as split does. */
	VariableDeclaration* add_temporary(NodeList<Statement>&, Block&, TypeDeclaration*, NodePtr<Expression>);

	/** Where the assignment in slot, split already, stores a value holding
	an array that the output copies piece by piece, its pieces go to the
	list and slot is emptied.  False where it stays whole. */
	bool split_copy(NodePtr<Expression>& slot, NodeList<Statement>&, Block&);
	/** Whether the expression stores a value that the output copies piece
	by piece. */
	bool has_piece_copies(Expression&) const;
	/** Whether the output copies the variable's initialiser piece by piece. */
	bool initialises_in_pieces(const VariableDeclaration&) const;
	/** Where it does, the pieces go to the list, to follow the declaration. */
	bool split_initialiser(VariableDeclaration&, NodeList<Statement>&);

private:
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
	/** Stores the assignment's value in pieces; its place, read again
	after them, is left in the assignment. */
	void store_pieces(Assignment&);
	bool reads_changed(Expression&, const FunctionEffects::Effects&);
	/** An array's size comes from the initialiser, or else from array_size. */
	VariableDeclaration* add_temporary(TypeDeclaration*, NodePtr<Expression>, const Expression* array_size = nullptr);
};

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
