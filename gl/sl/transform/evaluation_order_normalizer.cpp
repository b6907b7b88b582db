/*
 * Walks the function definitions of a stage and breaks up statements whose expressions need it,
 * putting the statements split off before the one they came from. The finder or the splitter
 * decides whether an expression is split, and the splitter does the rewriting. Two passes share
 * the walk: apply() splits for evaluation order, split_copies() for array copies made piece by
 * piece, and the copies flag tells them apart. The splitter's target must be set before the walk,
 * and the finder's function before its body.
 */
#include "gl/sl/transform/evaluation_order_normalizer.h"
#include "gl/sl/features.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/detail/evaluation_conflict_finder.h"
#include "gl/sl/transform/detail/statement_splitter.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace Detail;

// The splitter holds a reference to the finder's set of locals and adds its temporaries there, so
// the finder has to exist first and live as long.
EvaluationOrderNormalizer::EvaluationOrderNormalizer():
	finder(std::make_unique<EvaluationConflictFinder>(effects)),
	splitter(std::make_unique<StatementSplitter>(effects, finder->get_locals()))
{ }

// Destroying the finder and the splitter needs their complete types, which are included here.
EvaluationOrderNormalizer::~EvaluationOrderNormalizer() = default;

bool EvaluationOrderNormalizer::apply(Stage& stage, const Features& features)
{
	splitter->set_target(stage, features);
	walk_functions(stage);
	return changed;
}

bool EvaluationOrderNormalizer::split_copies(Stage& stage, const Features& features)
{
	copies = true;
	splitter->set_target(stage, features);
	// Where the output copies arrays whole there is nothing to take apart, and the stage is left
	// alone.
	if(!splitter->get_array_copies().has_whole_arrays())
		walk_functions(stage);
	return changed;
}

void EvaluationOrderNormalizer::walk_functions(Stage& stage)
{
	for(NodePtr<Statement>& s: stage.content.body)
		if(auto* func = leaf_cast<FunctionDeclaration>(s.get()); func && func->definition==func)
		{
			finder->set_function(*func);
			walk_block(func->body);
		}
}

bool EvaluationOrderNormalizer::needs_split(Expression& expr, bool root)
{
	if(!copies)
		return finder->needs_split(expr, root);
	if(!splitter->has_piece_copies(expr))
		return false;
	// The splitter works on the finder's locals, so they are gathered before it runs.
	finder->collect_locals();
	return true;
}

void EvaluationOrderNormalizer::walk_block(Block& b)
{
	for(auto i=b.body.begin(); i!=b.body.end(); ++i)
		walk_statement(b, i);
}

// The iterator is taken by reference, because a statement that is erased must leave it where the
// caller's loop can go on.
void EvaluationOrderNormalizer::walk_statement(Block& b, NodeList<Statement>::iterator& i)
{
	Statement* statement = i->get();
	NodeList<Statement> list;
	if(auto* expr = leaf_cast<ExpressionStatement>(statement))
	{
		if(expr->expression && needs_split(*expr->expression, true))
		{
			split(expr->expression, true, list, b);
			// Splicing empties the list and puts its statements before i, so the caller's loop
			// does not walk them again.
			b.body.splice(i, list);
			// A call with its copy-backs may have become statements of its own.
			if(!expr->expression || dynamic_cast<VariableReference*>(expr->expression.get()))
				i = std::prev(b.body.erase(i));
		}
	}
	else if(auto* var = leaf_cast<VariableDeclaration>(statement))
	{
		// The pieces evaluate the initialiser again: what it changes goes first.
		bool pieces = (copies && splitter->initialises_in_pieces(*var));
		if(var->init_expression && (pieces || needs_split(*var->init_expression, false)))
		{
			split(var->init_expression, false, list, b);
			b.body.splice(i, list);
		}
		// The pieces assign to the variable, so they follow its declaration; the list is empty
		// again after the splice above.
		if(pieces && splitter->split_initialiser(*var, list))
			b.body.splice(std::next(i), list);
	}
	else if(auto* ret = leaf_cast<Return>(statement))
	{
		if(ret->expression && needs_split(*ret->expression, false))
		{
			split(ret->expression, false, list, b);
			b.body.splice(i, list);
		}
	}
	else if(auto* cond = leaf_cast<Conditional>(statement))
	{
		// The condition is evaluated once, so its statements can stand before the conditional; the
		// branches are walked as blocks of their own.
		if(needs_split(*cond->condition, false))
		{
			split(cond->condition, false, list, b);
			b.body.splice(i, list);
		}
		walk_block(cond->body);
		walk_block(cond->else_body);
	}
	else if(auto* iter = leaf_cast<Iteration>(statement))
		walk_iteration(b, i, *iter);
}

void EvaluationOrderNormalizer::walk_iteration(Block& b, NodeList<Statement>::iterator i, Iteration& iter)
{
	// The initialiser runs once, before the loop.
	NodeList<Statement> list;
	if(auto* expr = dynamic_cast<ExpressionStatement*>(iter.init_statement.get()))
	{
		if(expr->expression && needs_split(*expr->expression, true))
		{
			split(expr->expression, true, list, b);
			if(!expr->expression || dynamic_cast<VariableReference*>(expr->expression.get()))
				iter.init_statement = nullptr;
		}
	}
	else if(auto* var = dynamic_cast<VariableDeclaration*>(iter.init_statement.get()))
	{
		if(var->init_expression && needs_split(*var->init_expression, false))
			split(var->init_expression, false, list, b);
	}
	// This leaves the list empty for the flag's declaration further down.
	b.body.splice(i, list);

	// The body is walked before the prefix is put into it, so the statements made below are not
	// split a second time.
	walk_block(iter.body);

	/* The condition and the increment run on every round: their statements
	go to the top of the body, the increment's skipped on the first round so
	that continue still runs it before the condition, which follows it there. */
	bool split_increment = (iter.loop_expression && needs_split(*iter.loop_expression, true));
	// The increment moved into the body must still run before the condition.
	bool split_condition = (iter.condition && (split_increment || needs_split(*iter.condition, false)));
	NodeList<Statement> prefix;
	if(split_increment)
	{
		/* The flag is read in the body, where a variable of the loop must
		not hide it; named there, it is declared before the loop. */
		VariableDeclaration* first = splitter->add_temporary(list, iter.body, nullptr, make_bool(true));
		// The temporary was made without a type declaration, so its type name is set by hand.
		first->type = "bool";
		b.variables[first->name] = first;
		b.body.splice(i, list);

		auto* cond = new Conditional;
		cond->source = iter.source;
		cond->line = iter.line;
		// On the first round the flag is true: it is cleared and the increment skipped. On later
		// rounds, also after a continue, the else branch runs the increment, and the condition is
		// tested next.
		cond->condition = make_reference(*first, nullptr);
		cond->body.body.push_back(make_assignment(make_reference(*first, nullptr), make_bool(false)));
		// The new block is linked to the loop body before the split places temporaries in it.
		cond->else_body.parent = &iter.body;
		split(iter.loop_expression, true, cond->else_body.body, cond->else_body);
		if(iter.loop_expression && !dynamic_cast<VariableReference*>(iter.loop_expression.get()))
		{
			auto* statement = new ExpressionStatement;
			statement->source = iter.source;
			statement->line = iter.line;
			statement->expression = std::move(iter.loop_expression);
			cond->else_body.body.push_back(NodePtr<Statement>(statement));
		}
		// The increment now runs in the body; left here as well, it would run twice a round.
		iter.loop_expression = nullptr;
		prefix.push_back(NodePtr<Statement>(cond));
	}
	if(split_condition)
	{
		// These statements are appended after the increment's conditional, which keeps increment
		// before condition.
		split(iter.condition, false, prefix, iter.body);
		auto* cond = new Conditional;
		cond->source = iter.source;
		cond->line = iter.line;
		// For a condition c the body gets if(!c) break; and the loop's own condition, emptied by
		// the move, becomes true.
		cond->condition = make_not(std::move(iter.condition));
		auto* jump = new Jump;
		jump->source = iter.source;
		jump->line = iter.line;
		jump->keyword = "break";
		cond->body.body.push_back(NodePtr<Statement>(jump));
		prefix.push_back(NodePtr<Statement>(cond));
		iter.condition = make_bool(true);
	}
	if(!prefix.empty())
	{
		iter.body.body.splice(iter.body.body.begin(), prefix);
		changed = true;
	}
}

void EvaluationOrderNormalizer::split(NodePtr<Expression>& slot, bool root, NodeList<Statement>& list, Block& b)
{
	splitter->split(slot, root, list, b);
	// Only a root expression can be emptied into pieces, as no one uses its value; elsewhere the
	// slot must keep an expression.
	if(copies && root)
		splitter->split_copy(slot, list, b);
	changed = true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
