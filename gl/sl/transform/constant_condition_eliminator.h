#ifndef QOR_GL_SL_TRANSFORM_CONSTANT_CONDITION_ELIMINATOR_H
#define QOR_GL_SL_TRANSFORM_CONSTANT_CONDITION_ELIMINATOR_H

#include <string>
#include <unordered_set>
#include "gl/sl/visitor.h"
#include "gl/sl/transform/body_record.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

class FreshNames;

/** Keeps the taken branch of conditionals and ternaries with a literal
condition, drops loops that never run but for their initializers, and drops
conditionals and loops that have nothing in them and change nothing outside. */
class ConstantConditionEliminator: private TraversingVisitor
{
private:
	NodeList<Statement>::iterator insert_point;
	NodeSet nodes_to_remove;
	NodePtr<Expression>* r_ternary_result = nullptr;
	bool r_replaced = false;
	bool returns_value = false;
	Stage* stage = nullptr;
	/** What a local moved out of a branch is renamed to. */
	FreshNames* names = nullptr;
	/** The functions, types and members of nameless blocks, which such a
	local would hide where it goes; gathered at the first move. */
	std::unordered_set<std::string> hideable_names;
	bool hideable_gathered = false;
	BodyRecord* record = nullptr;
	FunctionEffects effects;

public:
	/** Returns whether anything was removed.  With a record, unchanged
	bodies are left out and changed ones reported. */
	bool apply(Stage&, BodyRecord* = nullptr);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(TernaryExpression&) override;
	void visit(FunctionDeclaration&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(NodePtr<Expression>&) override;

	/** Renames the locals of a branch whose body goes into the enclosing
	block where they would clash with, or hide, a name there. */
	void rename_moved_locals(Block& taken);
	bool is_in_the_way(const std::string&);
	/** Puts what the loop's initializer evaluates before the loop. */
	void keep_initializer(Iteration&);
	/** Whether evaluating the expression writes anything but the variable
	given or does what no variable describes. */
	bool changes_outside(Expression*, const Statement* own);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
