#ifndef QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_FIXER_H
#define QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_FIXER_H

#include <cstddef>
#include <set>
#include <vector>
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

/** Holds in temporaries the values a statement reads before a later call or
assignment in it may change them: the subscripts of a target or of an out
argument and the plain operands read before a later operand.  Drivers read
such values when they use them, after the later call, so GLSL output must
not leave the order to them.  Operands evaluated only under a condition and
expressions of loop conditions and increments stay as they are. */
class EvaluationOrderFixer: private TraversingVisitor
{
private:
	using VariableSet = std::set<const Statement*>;

	struct Event
	{
		/** A value without side effects that may be held in a temporary;
		null for a write. */
		NodePtr<Expression>* slot = nullptr;
		VariableSet variables;
		/** Writes anything, or the value is evaluated under a condition. */
		bool wide = false;
		/** For a value: the end of the events before the operation that
		takes the value reads it. */
		std::size_t end = 0;
		bool closed = false;
	};

	FunctionEffects effects;
	std::vector<Event> events;
	Block* insert_block = nullptr;
	NodeList<Statement>::iterator insert_point;
	bool changed = false;

public:
	/** Whether any temporary was added; the stage needs resolving then. */
	bool apply(Stage&);

private:
	using TraversingVisitor::visit;
	void visit(Block&) override;
	void visit(ExpressionStatement&) override;
	void visit(VariableDeclaration&) override;
	void visit(Return&) override;
	void visit(Conditional&) override;
	void visit(Iteration&) override;
	void visit(FunctionDeclaration&) override;

	void fix(NodePtr<Expression>&, Block& scope);
	void walk_value(NodePtr<Expression>&, bool conditional);
	void walk_access(NodePtr<Expression>&, bool conditional);
	void walk_call(FunctionCall&, bool conditional);
	void add_write(Expression*);
	/** The values among the events from begin are read now. */
	void close(std::size_t begin, std::size_t stop = static_cast<std::size_t>(-1));
	bool hoistable(const Expression&) const;
	void hoist(NodePtr<Expression>&, Block& scope);
	VariableSet collect_reads(Expression&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
