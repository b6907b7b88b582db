#ifndef QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_NORMALIZER_H
#define QOR_GL_SL_TRANSFORM_EVALUATION_ORDER_NORMALIZER_H

#include <memory>
#include "gl/sl/transform/function_effects.h"

namespace Qor {
namespace GL {
namespace SL {

struct Features;
struct Stage;

namespace Detail {
class EvaluationConflictFinder;
class StatementSplitter;
}

/** Splits a statement in which a call, an assignment or an increment may
write what another part of the statement reads or writes: each such
operation becomes a statement of its own, and the operands evaluated before
it that it may change are held in temporaries first.  Operands are thus
evaluated left to right, an inout argument's value is taken at its place
among the arguments, and the left side of a compound assignment is read
before the right side runs, whatever order a driver or a later pass would
pick.  A call whose effects are opaque may write any variable declared
outside the function.  Other statements stay as they are.

Where the output's GLSL has no array initialisers, the copies of values that
hold arrays are split the same way, once the optimiser has made its own
copies: each becomes the stores of its pieces. */
class EvaluationOrderNormalizer
{
private:
	FunctionEffects effects;
	std::unique_ptr<Detail::EvaluationConflictFinder> finder;
	std::unique_ptr<Detail::StatementSplitter> splitter;
	bool changed = false;
	/** Copies are split, not what is evaluated out of order. */
	bool copies = false;

public:
	EvaluationOrderNormalizer();
	~EvaluationOrderNormalizer();

	/** Whether anything was split; the stage needs resolving then.  The
	features tell whether whole arrays can be copied. */
	bool apply(Stage&, const Features&);
	/** Splits only the statements that copy a value holding an array whole
	where the features lack array initialisers; whether any was. */
	bool split_copies(Stage&, const Features&);

private:
	void walk_functions(Stage&);
	bool needs_split(Expression&, bool root);
	void walk_block(Block&);
	void walk_statement(Block&, NodeList<Statement>::iterator&);
	void walk_iteration(Block&, NodeList<Statement>::iterator, Iteration&);
	void split(NodePtr<Expression>&, bool root, NodeList<Statement>&, Block&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
