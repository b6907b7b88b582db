#include "gl/sl/transform/constant_condition_eliminator.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Finds a literal without a cast: conditions are asked for on every run. */
class LiteralFinder: public NodeVisitor
{
public:
	const Literal* literal = nullptr;

	void visit(Literal& l) override { literal = &l; }
};

const bool* get_bool_literal(const NodePtr<Expression>& expr)
{
	if(!expr)
		return nullptr;
	LiteralFinder finder;
	expr->visit(finder);
	const Literal* literal = finder.literal;
	if(!literal || !literal->value.check_type<bool>())
		return nullptr;
	return &literal->value.value<bool>();
}

bool ends_in_discard(const Block& block)
{
	const Jump* jump = (block.body.empty() ? nullptr : dynamic_cast<const Jump*>(block.body.back().get()));
	return jump && jump->keyword=="discard";
}

/** The return a dropped branch ends in, when it declares nothing the return
could read. */
NodeList<Statement>::iterator find_last_return(Block& block)
{
	if(block.body.empty() || !dynamic_cast<const Return*>(block.body.back().get()))
		return block.body.end();
	for(const NodePtr<Statement>& s: block.body)
		if(dynamic_cast<const VariableDeclaration*>(s.get()))
			return block.body.end();
	return std::prev(block.body.end());
}

/** Points the references to renamed variables at their new names. */
class RenamedReferenceUpdater: public TraversingVisitor
{
private:
	const NodeSet& renamed;

public:
	explicit RenamedReferenceUpdater(const NodeSet& r): renamed(r) { }

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override
	{
		if(ref.declaration && renamed.count(ref.declaration))
			ref.name = ref.declaration->name;
	}
};

} // namespace

bool ConstantConditionEliminator::apply(Stage& s, BodyRecord* r)
{
	record = r;
	stage = &s;
	FreshNames fresh(s);
	names = &fresh;
	s.content.visit(*this);
	names = nullptr;
	NodeRemover().apply(s, nodes_to_remove);
	return !nodes_to_remove.empty();
}

void ConstantConditionEliminator::visit(Block& block)
{
	if(&block!=current_block)
		enter(block);
	Block* saved_block = current_block;
	current_block = &block;
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		insert_point = i;
		(*i)->visit(*this);
	}
	current_block = saved_block;
}

void ConstantConditionEliminator::visit(NodePtr<Expression>& expr)
{
	r_ternary_result = nullptr;
	expr->visit(*this);
	if(r_ternary_result)
	{
		NodePtr<Expression> chosen = std::move(*r_ternary_result);
		expr = std::move(chosen);
		r_replaced = true;
	}
	r_ternary_result = nullptr;
}

void ConstantConditionEliminator::visit(TernaryExpression& ternary)
{
	const bool* value = get_bool_literal(ternary.condition);
	r_ternary_result = (value ? (*value ? &ternary.true_expr : &ternary.false_expr) : nullptr);
}

void ConstantConditionEliminator::visit(FunctionDeclaration& func)
{
	if(is_bare_prototype(func))
		return;
	if(record && record->is_clean(BodyRecord::CONDITION_ELIMINATOR, func))
		return record->count_reuse();
	std::size_t removed_before = nodes_to_remove.size();
	returns_value = (func.return_type!="void");
	r_replaced = false;
	enter(func.body);
	Block* saved_block = current_block;
	current_block = &func.body;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	// What a statement holds decides alone what goes from it.
	const StatementSet* changed = (record ? record->find_changed_since_clean(BodyRecord::CONDITION_ELIMINATOR, func) : nullptr);
	if(changed)
		record->count_reuse();
	for(auto i=func.body.body.begin(); i!=func.body.body.end(); ++i)
		if(!changed || changed->count(i->get()))
		{
			insert_point = i;
			(*i)->visit(*this);
		}
	current_block = saved_block;
	if(!record)
		return;
	if(r_replaced || nodes_to_remove.size()!=removed_before)
		record->changed(&func);
	else
		record->set_clean(BodyRecord::CONDITION_ELIMINATOR, func);
}

void ConstantConditionEliminator::visit(Conditional& cond)
{
	if(const bool* value = get_bool_literal(cond.condition))
	{
		Block& taken = (*value ? cond.body : cond.else_body);
		rename_moved_locals(taken);
		/* GLSL refuses a function that returns a value without a return:
		where the dropped branch holds the function's return, it stays
		behind the discard, where it never runs. */
		Block& dropped = (*value ? cond.else_body : cond.body);
		auto ret = (returns_value && ends_in_discard(taken) ? find_last_return(dropped) : dropped.body.end());
		if(ret!=dropped.body.end())
			taken.body.splice(taken.body.end(), dropped.body, ret);
		current_block->body.splice(insert_point, taken.body);
		nodes_to_remove.insert(&cond);
		return;
	}

	TraversingVisitor::visit(cond);
	if(cond.body.body.empty() && cond.else_body.body.empty() && !changes_outside(cond.condition.get(), nullptr))
		nodes_to_remove.insert(&cond);
}

void ConstantConditionEliminator::rename_moved_locals(Block& taken)
{
	NodeSet renamed;
	for(const NodePtr<Statement>& s: taken.body)
		if(auto* var = leaf_cast<VariableDeclaration>(s.get()))
		{
			if(is_in_the_way(var->name))
			{
				var->name = names->get(var->name);
				renamed.insert(var);
			}
			// Another branch moved here later must see it.
			current_block->variables[var->name] = var;
		}
	if(!renamed.empty())
	{
		RenamedReferenceUpdater updater(renamed);
		taken.visit(updater);
	}
}

bool ConstantConditionEliminator::is_in_the_way(const std::string& name)
{
	for(const Block* b=current_block; b; b=b->parent)
		if(b->variables.count(name))
			return true;
	// No variable map holds these, yet a call, a constructor or a member may name them.
	if(!hideable_gathered)
	{
		hideable_gathered = true;
		for(const auto& kv: stage->functions)
			hideable_names.insert(kv.first.substr(0, kv.first.find('(')));
		for(const auto& kv: stage->types)
			hideable_names.insert(kv.first);
		for(const auto& kv: stage->interface_blocks)
		{
			const VariableDeclaration* instance = kv.second;
			if(instance->name.find(' ')!=std::string::npos && instance->block_declaration)
				for(const auto& member: instance->block_declaration->members.variables)
					hideable_names.insert(member.first);
		}
	}
	return hideable_names.count(name);
}

void ConstantConditionEliminator::visit(Iteration& iter)
{
	const bool* value = get_bool_literal(iter.condition);
	if(value && !*value)
	{
		keep_initializer(iter);
		nodes_to_remove.insert(&iter);
		return;
	}

	TraversingVisitor::visit(iter);
	if(!iter.body.body.empty())
		return;
	// The loop's own variable goes with it.
	const Statement* own = nullptr;
	Expression* init = nullptr;
	if(auto* var = dynamic_cast<VariableDeclaration*>(iter.init_statement.get()))
	{
		own = var;
		init = var->init_expression.get();
	}
	else if(auto* statement = dynamic_cast<ExpressionStatement*>(iter.init_statement.get()))
		init = statement->expression.get();
	if(!changes_outside(init, own) && !changes_outside(iter.condition.get(), own) && !changes_outside(iter.loop_expression.get(), own))
		nodes_to_remove.insert(&iter);
}

void ConstantConditionEliminator::keep_initializer(Iteration& iter)
{
	/* The initializer runs before the condition is first tested.  Its own
	variable is never read when no round runs, so only the value's
	evaluation is kept.  The loop must stay a valid tree until it is
	removed, since the effects of a call to its function may be asked for
	first: a declaration may lose its value, a statement goes whole. */
	if(dynamic_cast<ExpressionStatement*>(iter.init_statement.get()))
	{
		auto* statement = static_cast<ExpressionStatement*>(iter.init_statement.release());
		current_block->body.insert(insert_point, NodePtr<Statement>(statement));
		return;
	}
	auto* var = dynamic_cast<VariableDeclaration*>(iter.init_statement.get());
	if(!var || !var->init_expression)
		return;
	auto* kept = new ExpressionStatement;
	kept->source = iter.source;
	kept->line = iter.line;
	kept->expression = std::move(var->init_expression);
	current_block->body.insert(insert_point, NodePtr<Statement>(kept));
}

bool ConstantConditionEliminator::changes_outside(Expression* expr, const Statement* own)
{
	if(!expr)
		return false;
	FunctionEffects::Effects done = effects.evaluate(*expr);
	if(done.opaque || done.writes_parameters)
		return true;
	for(const Statement* var: done.writes)
		if(var!=own)
			return true;
	return false;
}

} // namespace SL
} // namespace GL
} // namespace Qor
