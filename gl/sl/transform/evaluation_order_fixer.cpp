/*
 * Finds values that a statement reads and a later part of it may change, and moves them into
 * declarations in front of the statement. An expression is walked in evaluation order into a flat
 * list of events: reads, which keep the slot of their expression, and writes. fix() compares reads
 * with writes by their position in that list, and hoist() then replaces the slots that conflict.
 * The walk over a block records in insert_block and insert_point where the declarations go, so
 * fix() has to run from within such a walk. The tree is changed only after all the events of an
 * expression have been judged.
 */
#include "gl/sl/transform/evaluation_order_fixer.h"
#include <algorithm>
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

const std::string temporary_base = "_order";

bool is_token(const Operator* oper, const char* token)
{
	// A null operator matches no token.
	return oper && !std::strcmp(oper->token, token);
}

/** The variables an expression reads, through the calls in it too. */
class ReadCollector: private TraversingVisitor
{
private:
	FunctionEffects& effects;
	std::set<const Statement*>& reads;

public:
	ReadCollector(FunctionEffects& e, std::set<const Statement*>& r): effects(e), reads(r) { }

	void apply(Expression& expr) { expr.visit(*this); }

private:
	using TraversingVisitor::visit;

	void visit(VariableReference& ref) override
	{
		if(ref.declaration)
			reads.insert(ref.declaration);
	}

	void visit(FunctionCall& call) override
	{
		TraversingVisitor::visit(call);
		// What the called function reads itself counts as well: a global read inside it can be
		// changed by a later write just like one named in the expression.
		const FunctionEffects::Effects& callee = effects.get(call);
		reads.insert(callee.reads.begin(), callee.reads.end());
	}
};

bool intersects(const std::set<const Statement*>& a, const std::set<const Statement*>& b)
{
	for(const Statement* s: a)
		if(b.count(s))
			return true;
	return false;
}

} // namespace

bool EvaluationOrderFixer::apply(Stage& stage)
{
	for(NodePtr<Statement>& s: stage.content.body)
		if(auto* func = dynamic_cast<FunctionDeclaration*>(s.get()))
		{
			current_block = &stage.content;
			func->visit(*this);
		}
	return changed;
}

void EvaluationOrderFixer::visit(FunctionDeclaration& func)
{
	// Prototypes are passed over; only the declaration that is its own definition has a body to
	// walk.
	if(!func.definition || func.definition!=&func)
		return;
	Block* saved = current_block;
	current_block = &func.body;
	func.body.visit(*this);
	current_block = saved;
}

void EvaluationOrderFixer::visit(Block& block)
{
	Block* saved_block = current_block;
	Block* saved_insert_block = insert_block;
	NodeList<Statement>::iterator saved_point = insert_point;
	current_block = &block;
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		// Set anew for each statement, as temporaries go directly before the one being visited.
		// They land behind the iterator, so the loop does not visit them in turn.
		insert_block = &block;
		insert_point = i;
		(*i)->visit(*this);
	}
	// The enclosing block's next statement needs its own scope again for choosing names.
	current_block = saved_block;
	insert_block = saved_insert_block;
	insert_point = saved_point;
}

void EvaluationOrderFixer::visit(ExpressionStatement& statement)
{
	fix(statement.expression, *current_block);
}

void EvaluationOrderFixer::visit(VariableDeclaration& var)
{
	// Without an enclosing block walk there is no place to put a temporary.
	if(var.init_expression && insert_block)
		fix(var.init_expression, *current_block);
}

void EvaluationOrderFixer::visit(Return& ret)
{
	if(ret.expression)
		fix(ret.expression, *current_block);
}

void EvaluationOrderFixer::visit(Conditional& cond)
{
	fix(cond.condition, *current_block);
	cond.body.visit(*this);
	cond.else_body.visit(*this);
}

void EvaluationOrderFixer::visit(Iteration& iter)
{
	// The initialiser runs once, before the loop; the condition and the
	// increment run on every round and have no statement of their own.
	if(auto* statement = dynamic_cast<ExpressionStatement*>(iter.init_statement.get()))
		fix(statement->expression, iter.body);
	else if(auto* var = dynamic_cast<VariableDeclaration*>(iter.init_statement.get()); var && var->init_expression)
		fix(var->init_expression, iter.body);
	iter.body.visit(*this);
}

void EvaluationOrderFixer::fix(NodePtr<Expression>& expr, Block& scope)
{
	events.clear();
	// For a[i] = f(i), where f has an inout parameter, the list becomes: 0 reads i, 1 is the call,
	// 2 writes i, 3 writes a. The read of i ends at 3, so event 2 conflicts with it and i goes to
	// a temporary that replaces the subscript.
	walk_value(expr, false);
	close(0);

	std::vector<NodePtr<Expression>*> to_hoist;
	for(auto i=events.begin(); i!=events.end(); ++i)
	{
		if(!i->slot || i->wide)
			continue;
		// A wide write conflicts with any value, whatever variables it reads.
		auto conflicts = [i](const Event& e){ return !e.slot && (e.wide || intersects(i->variables, e.variables)); };
		// Only a value nothing before it changes can be read ahead of the statement.
		if(std::any_of(events.begin(), i, conflicts))
			continue;
		// Writes from end onwards come after the value was taken and do not matter. In i = i + 1
		// the read is event 0 with end 1 and the write to i is event 1, so the range searched is
		// empty.
		if(std::any_of(i+1, events.begin()+i->end, conflicts) && hoistable(**i->slot))
			to_hoist.push_back(i->slot);
	}
	events.clear();

	// The slots are in evaluation order, and so are the declarations. No slot lies inside another,
	// because a value is recorded whole and not walked further.
	for(NodePtr<Expression>* slot: to_hoist)
		hoist(*slot, scope);
}

void EvaluationOrderFixer::walk_value(NodePtr<Expression>& slot, bool conditional)
{
	Expression& expr = *slot;
	if(!effects.has_side_effects(expr))
	{
		Event event;
		event.slot = &slot;
		event.wide = conditional;
		event.variables = collect_reads(expr);
		// A value that reads no variable, such as a literal, cannot be changed and needs no event.
		if(!event.variables.empty())
			events.push_back(std::move(event));
	}
	else if(auto* assign = dynamic_cast<Assignment*>(&expr))
	{
		std::size_t begin = events.size();
		walk_access(assign->left, conditional);
		walk_value(assign->right, conditional);
		// The operands have been read when the target is stored, so they are closed before the
		// assignment's own write is added.
		close(begin);
		add_write(assign->left.get());
	}
	else if(auto* ternary = dynamic_cast<TernaryExpression*>(&expr))
	{
		// The condition is taken before either branch runs.
		std::size_t begin = events.size();
		walk_value(ternary->condition, conditional);
		close(begin);
		walk_value(ternary->true_expr, true);
		walk_value(ternary->false_expr, true);
	}
	else if(auto* binary = dynamic_cast<BinaryExpression*>(&expr))
	{
		// An element is reached through its storage, so only the subscript is a value; the array
		// is not recorded as read.
		if(is_token(binary->oper, "["))
			walk_access(slot, conditional);
		else
		{
			std::size_t begin = events.size();
			walk_value(binary->left, conditional);
			// So is the left operand of these.
			bool short_circuit = (is_token(binary->oper, "&&") || is_token(binary->oper, "||"));
			if(short_circuit || is_token(binary->oper, ","))
				close(begin);
			walk_value(binary->right, conditional || short_circuit);
			// The left operand stays open until the right one is walked, so that writes in the
			// right one count against it. Where the operator orders its operands it was closed
			// above already.
			close(begin);
		}
	}
	else if(auto* unary = dynamic_cast<UnaryExpression*>(&expr))
	{
		std::size_t begin = events.size();
		bool increment = is_increment(unary->oper);
		if(increment)
			walk_access(unary->expression, conditional);
		else
			walk_value(unary->expression, conditional);
		close(begin);
		if(increment)
			add_write(unary->expression.get());
	}
	else if(auto* call = dynamic_cast<FunctionCall*>(&expr))
		walk_call(*call, conditional);
	else
		walk_access(slot, conditional);
}

void EvaluationOrderFixer::walk_access(NodePtr<Expression>& slot, bool conditional)
{
	// The storage named stays where it is; only the subscripts are values.
	Expression* expr = slot.get();
	if(auto* member = dynamic_cast<MemberAccess*>(expr))
		walk_access(member->left, conditional);
	else if(auto* swizzle = dynamic_cast<Swizzle*>(expr))
		walk_access(swizzle->left, conditional);
	else if(auto* binary = dynamic_cast<BinaryExpression*>(expr); binary && is_token(binary->oper, "["))
	{
		walk_access(binary->left, conditional);
		walk_value(binary->right, conditional);
	}
	else if(!dynamic_cast<VariableReference*>(expr))
		walk_value(slot, conditional);
}

void EvaluationOrderFixer::walk_call(FunctionCall& call, bool conditional)
{
	const FunctionDeclaration* decl = call.declaration;
	std::vector<Expression*> written;
	std::vector<std::pair<std::size_t, std::size_t>> in_ranges;
	std::size_t begin = events.size();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		if(decl && i<decl->parameters.size() && is_output_parameter(*decl->parameters[i]))
		{
			walk_access(call.arguments[i], conditional);
			written.push_back(call.arguments[i].get());
		}
		else
		{
			std::size_t arg_begin = events.size();
			walk_value(call.arguments[i], conditional);
			// The range is kept and closed only after all arguments are walked, so that writes
			// made by later arguments count against this one.
			in_ranges.emplace_back(arg_begin, events.size());
		}
	}
	// Values are passed at the call; where an out argument goes is known
	// only once the call has run.
	for(const auto& r: in_ranges)
		close(r.first, r.second);

	const FunctionEffects::Effects& callee = effects.get(call);
	Event event;
	// With neither a declaration nor a constructor nothing tells what the call writes, so it is
	// taken to write anything.
	if(!decl && !call.constructor)
		event.wide = true;
	event.variables.insert(callee.writes.begin(), callee.writes.end());
	events.push_back(std::move(event));
	for(Expression* arg: written)
		add_write(arg);
	// Subscripts of out arguments close here, after the writes. In f(x, a[i]) with a[i] an out
	// argument, x is event 0 and i event 1; x gets end 2, but i gets end 4, past the call at 2 and
	// the store to a at 3.
	close(begin);
}

void EvaluationOrderFixer::close(std::size_t begin, std::size_t stop)
{
	// The default stop is the largest size_t, which this cuts to the whole list.
	stop = std::min(stop, events.size());
	for(std::size_t i=begin; i<stop; ++i)
		if(events[i].slot && !events[i].closed)
		{
			// The end is the current length of the list, not stop: events added after the range
			// still precede the moment of reading. Values closed earlier keep their smaller end.
			events[i].end = events.size();
			events[i].closed = true;
		}
}

void EvaluationOrderFixer::add_write(Expression* target)
{
	Event event;
	// A target that leads to no variable may be any storage, so it conflicts with every value.
	if(VariableDeclaration* var = get_root_variable(target))
		event.variables.insert(var);
	else
		event.wide = true;
	events.push_back(std::move(event));
}

EvaluationOrderFixer::VariableSet EvaluationOrderFixer::collect_reads(Expression& expr)
{
	VariableSet reads;
	ReadCollector(effects, reads).apply(expr);
	return reads;
}

bool EvaluationOrderFixer::hoistable(const Expression& expr) const
{
	TypeDeclaration* type = expr.type;
	// Aliases are followed to the type they stand for, which decides.
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind!=BasicTypeDeclaration::ALIAS)
			return basic->kind!=BasicTypeDeclaration::VOID && basic->kind!=BasicTypeDeclaration::ARRAY;
		type = basic->base_type;
	}
	// Blocks and opaque types have no local copies.
	if(StructDeclaration* strct = as_struct_type(type))
		return strct->block_name.empty();
	return false;
}

void EvaluationOrderFixer::hoist(NodePtr<Expression>& slot, Block& scope)
{
	TypeDeclaration* type = slot->type;
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind!=BasicTypeDeclaration::ALIAS || !basic->base_type)
			break;
		type = basic->base_type;
	}

	auto* var = new VariableDeclaration;
	var->source = slot->source;
	var->line = slot->line;
	// The declaration is given the name of the type behind the aliases.
	var->type = type->name;
	if(VariableDeclaration* root = get_root_variable(slot.get()))
		var->precision = root->precision;
	// The name is chosen from the scope passed in, which for a loop's initialiser is the loop
	// body, although the declaration goes to insert_block.
	var->name = get_unused_variable_name(scope, temporary_base);
	var->init_expression = std::move(slot);
	insert_block->body.insert(insert_point, NodePtr<Statement>(var));
	insert_block->variables[var->name] = var;

	auto* ref = new VariableReference;
	ref->source = var->source;
	ref->line = var->line;
	ref->name = var->name;
	ref->declaration = var;
	// The slot was emptied into the initialiser, so the type is taken from there.
	ref->type = var->init_expression->type;
	slot = NodePtr<Expression>(ref);
	changed = true;
}

} // namespace SL
} // namespace GL
} // namespace Qor
