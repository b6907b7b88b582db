#include "gl/sl/transform/detail/evaluation_conflict_finder.h"
#include <cstring>
#include "gl/sl/operator.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

namespace {

/** The variables an expression reads, through the calls in it too. */
class ReadCollector: private TraversingVisitor
{
private:
	FunctionEffects& effects;
	std::set<Statement*>& reads;

public:
	ReadCollector(FunctionEffects& e, std::set<Statement*>& r): effects(e), reads(r) { }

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
		const FunctionEffects::Effects& callee = effects.get(call);
		reads.insert(callee.reads.begin(), callee.reads.end());
	}
};

/** Counts, up to two, the operations in an expression that may write: an
assignment or an increment other than the outermost one given, or a call of a
function with a body, without a value or with out parameters.  It looks into
no function, so that most statements cost nothing more. */
class WriteFinder: private TraversingVisitor
{
private:
	const Expression* root = nullptr;
	unsigned count = 0;
	FunctionCall* call = nullptr;

public:
	unsigned apply(Expression& expr, const Expression* r)
	{
		root = r;
		expr.visit(*this);
		return count;
	}

	/** The one operation found, when it is a call whose only effects are
	those of its body. */
	FunctionCall* get_single_call() const { return (count==1 ? call : nullptr); }

private:
	using TraversingVisitor::visit;

	void visit(Assignment& assign) override
	{
		count += (&assign!=root);
		TraversingVisitor::visit(assign);
	}

	void visit(UnaryExpression& unary) override
	{
		count += (is_increment(unary.oper) && &unary!=root);
		TraversingVisitor::visit(unary);
	}

	void visit(FunctionCall& c) override
	{
		const FunctionDeclaration* decl = c.declaration;
		if(!c.constructor && (!decl || decl->definition || decl->return_type=="void" || has_output_parameter(*decl)))
		{
			if(!count++ && decl && decl->definition && !has_output_parameter(*decl))
				call = &c;
		}
		TraversingVisitor::visit(c);
	}

	void visit(NodePtr<Expression>& expr) override
	{
		if(count<2)
			expr->visit(*this);
	}

	static bool has_output_parameter(const FunctionDeclaration& decl)
	{
		for(const NodePtr<VariableDeclaration>& p: decl.parameters)
			if(is_output_parameter(*p))
				return true;
		return false;
	}
};

/** Whether no call can write the variable: a constant, an input, or a
uniform of numbers (an image can be stored to). */
bool is_read_only(const VariableDeclaration& var)
{
	if(var.constant || var.interface=="in")
		return true;
	if(var.interface!="uniform")
		return false;
	TypeDeclaration* type = var.type_declaration;
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(!basic->base_type)
			return true;
		type = basic->base_type;
	}
	return false;
}

/** Whether an expression reads, outside the call given, a variable that a
call could write: one declared outside the function and not read-only. */
class OutsideReadFinder: private TraversingVisitor
{
private:
	const std::set<Statement*>& locals;
	const FunctionCall& skip;
	bool found = false;

public:
	OutsideReadFinder(const std::set<Statement*>& l, const FunctionCall& c): locals(l), skip(c) { }

	bool apply(Expression& expr)
	{
		expr.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;

	void visit(VariableReference& ref) override
	{
		VariableDeclaration* decl = ref.declaration;
		if(!decl || (!is_read_only(*decl) && !locals.count(decl)))
			found = true;
	}

	void visit(FunctionCall& call) override
	{
		if(&call!=&skip)
			TraversingVisitor::visit(call);
	}

	void visit(NodePtr<Expression>& expr) override
	{
		if(!found)
			expr->visit(*this);
	}
};

/** A function's parameters and local variables; only blocks declare them,
so no expression is visited. */
class LocalCollector: private NodeVisitor
{
private:
	std::set<Statement*>& locals;

public:
	explicit LocalCollector(std::set<Statement*>& l): locals(l) { }

	void apply(FunctionDeclaration& func)
	{
		for(const NodePtr<VariableDeclaration>& p: func.parameters)
			locals.insert(p.get());
		visit(func.body);
	}

private:
	void visit(Block& block) override
	{
		for(const NodePtr<Statement>& s: block.body)
			s->visit(*this);
	}

	void visit(VariableDeclaration& var) override { locals.insert(&var); }

	void visit(Conditional& cond) override
	{
		visit(cond.body);
		visit(cond.else_body);
	}

	void visit(Iteration& iter) override
	{
		if(iter.init_statement)
			iter.init_statement->visit(*this);
		visit(iter.body);
	}
};

bool intersects(const std::set<Statement*>& a, const std::set<Statement*>& b)
{
	for(Statement* s: a)
		if(b.count(s))
			return true;
	return false;
}

} // namespace

bool is_token(const Operator* oper, const char* token)
{
	return oper && !std::strcmp(oper->token, token);
}

bool is_subscript(const Expression& expr)
{
	return dynamic_cast<const BinaryExpression*>(&expr) && !dynamic_cast<const Assignment*>(&expr) && is_token(expr.oper, "[");
}

void collect_reads(FunctionEffects& effects, Expression& expr, VariableSet& reads)
{
	ReadCollector(effects, reads).apply(expr);
}

struct EvaluationConflictFinder::Event
{
	VariableSet reads;
	VariableSet writes;
	bool opaque = false;
	/** Reads or writes a variable declared outside the function. */
	bool global = false;
	/** Writes; the events from own_begin on are its operands. */
	bool effect = false;
	/** Picks the element an out argument of a call writes after running. */
	bool place = false;
	std::size_t own_begin = 0;
};

EvaluationConflictFinder::EvaluationConflictFinder(FunctionEffects& e): effects(e) { }
EvaluationConflictFinder::~EvaluationConflictFinder() = default;

void EvaluationConflictFinder::set_function(FunctionDeclaration& func)
{
	function = &func;
	locals_collected = false;
}

void EvaluationConflictFinder::collect_locals()
{
	if(locals_collected)
		return;
	locals.clear();
	LocalCollector(locals).apply(*function);
	locals_collected = true;
}

bool EvaluationConflictFinder::needs_split(Expression& expr, bool root_write)
{
	events.clear();
	// Most statements: nothing writes but the store, which comes last.
	bool root_store = (root_write && (leaf_cast<Assignment>(&expr) || is_increment(expr.oper)));
	WriteFinder writers;
	if(!writers.apply(expr, (root_store ? &expr : nullptr)))
		return false;
	collect_locals();
	// A lone call can change only what the rest reads from outside the function.
	if(FunctionCall* call = writers.get_single_call(); call && !reads_outside(expr, root_store, *call))
		return false;
	if(auto* assign = leaf_cast<Assignment>(&expr); assign && root_write)
	{
		if(!effects.has_side_effects(*assign->right) && !effects.has_side_effects(*assign->left))
			return false;
		collect_place(*assign->left, nullptr);
		if(!is_token(assign->oper, "="))
			collect_value(*assign->left);
		collect_value(*assign->right);
	}
	else if(!effects.has_side_effects(expr))
		return false;
	else if(auto* unary = dynamic_cast<UnaryExpression*>(&expr); unary && root_write && is_increment(unary->oper))
		collect_place(*unary->expression, nullptr);
	else
		collect_value(expr);

	for(std::size_t i=0; i<events.size(); ++i)
	{
		if(!events[i].effect)
			continue;
		for(std::size_t j=0; j<events.size(); ++j)
		{
			if(j==i || (j>=events[i].own_begin && j<i && !events[j].place))
				continue;
			// What runs before its operands are evaluated is no operand of it.
			if(events[j].effect && i>=events[j].own_begin && i<j)
				continue;
			if(conflict(events[i], events[j]))
				return true;
		}
	}
	return false;
}

bool EvaluationConflictFinder::reads_outside(Expression& expr, bool root_store, const FunctionCall& call)
{
	OutsideReadFinder finder(locals, call);
	auto* assign = (root_store ? dynamic_cast<Assignment*>(&expr) : nullptr);
	if(!assign || !is_token(assign->oper, "="))
		return finder.apply(expr);
	// A plain store comes last: of its place only the subscripts are read before.
	bool read = false;
	for_each_subscript(*assign->left, [&](BinaryExpression& subscript){ read = read || finder.apply(*subscript.right); });
	return read || finder.apply(*assign->right);
}

bool EvaluationConflictFinder::conflict(const Event& a, const Event& b) const
{
	// a writes.
	if(a.opaque && (b.global || b.effect))
		return true;
	if(b.opaque && a.global)
		return true;
	if(intersects(a.writes, b.reads) || intersects(a.writes, b.writes))
		return true;
	return b.effect && intersects(b.writes, a.reads);
}

void EvaluationConflictFinder::collect_value(Expression& expr)
{
	if(!effects.has_side_effects(expr))
	{
		Event event;
		ReadCollector(effects, event.reads).apply(expr);
		for(Statement* r: event.reads)
			event.global |= !locals.count(r);
		if(!event.reads.empty())
			events.push_back(std::move(event));
	}
	else if(auto* assign = dynamic_cast<Assignment*>(&expr))
	{
		std::size_t begin = events.size();
		collect_place(*assign->left, nullptr);
		if(!is_token(assign->oper, "="))
			collect_value(*assign->left);
		collect_value(*assign->right);
		FunctionEffects::Effects written;
		add_write(written, assign->left.get());
		push_effect(written, begin);
	}
	else if(auto* unary = dynamic_cast<UnaryExpression*>(&expr))
	{
		if(!is_increment(unary->oper))
			return collect_value(*unary->expression);
		std::size_t begin = events.size();
		collect_value(*unary->expression);
		FunctionEffects::Effects written;
		add_write(written, unary->expression.get());
		push_effect(written, begin);
	}
	else if(auto* ternary = dynamic_cast<TernaryExpression*>(&expr))
	{
		collect_value(*ternary->condition);
		collect_value(*ternary->true_expr);
		collect_value(*ternary->false_expr);
	}
	else if(auto* binary = dynamic_cast<BinaryExpression*>(&expr))
	{
		collect_value(*binary->left);
		collect_value(*binary->right);
	}
	else if(auto* call = dynamic_cast<FunctionCall*>(&expr))
		collect_call(*call);
	else if(auto* member = dynamic_cast<MemberAccess*>(&expr))
		collect_value(*member->left);
	else if(auto* swizzle = dynamic_cast<Swizzle*>(&expr))
		collect_value(*swizzle->left);
}

void EvaluationConflictFinder::collect_place(Expression& expr, const FunctionCall* call)
{
	if(is_subscript(expr))
	{
		auto& binary = static_cast<BinaryExpression&>(expr);
		collect_place(*binary.left, call);
		std::size_t begin = events.size();
		collect_value(*binary.right);
		for(std::size_t i=begin; (call && i<events.size()); ++i)
			events[i].place = true;
	}
	else if(auto* member = dynamic_cast<MemberAccess*>(&expr))
		collect_place(*member->left, call);
	else if(auto* swizzle = dynamic_cast<Swizzle*>(&expr))
		collect_place(*swizzle->left, call);
	else if(!dynamic_cast<VariableReference*>(&expr))
		collect_value(expr);
}

void EvaluationConflictFinder::collect_call(FunctionCall& call)
{
	const FunctionDeclaration* decl = (call.constructor ? nullptr : call.declaration);
	std::size_t begin = events.size();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		Expression& arg = *call.arguments[i];
		if(decl && i<decl->parameters.size() && is_output_parameter(*decl->parameters[i]))
		{
			collect_place(arg, &call);
			if(decl->definition && decl->parameters[i]->interface=="inout")
				collect_value(arg);
		}
		else
			collect_value(arg);
	}
	FunctionEffects::Effects own = get_own_effects(effects, call);
	if(own.side_effects())
		push_effect(own, begin);
}

void EvaluationConflictFinder::push_effect(const FunctionEffects::Effects& running, std::size_t begin)
{
	Event event;
	event.reads = running.reads;
	event.writes = running.writes;
	event.opaque = running.opaque;
	event.effect = true;
	event.own_begin = begin;
	for(Statement* v: event.reads)
		event.global |= !locals.count(v);
	for(Statement* v: event.writes)
		event.global |= !locals.count(v);
	events.push_back(std::move(event));
}

FunctionEffects::Effects get_own_effects(FunctionEffects& effects, FunctionCall& call)
{
	FunctionEffects::Effects own = effects.get(call);
	const FunctionDeclaration* decl = (call.constructor ? nullptr : call.declaration);
	for(std::size_t i=0; (decl && i<call.arguments.size() && i<decl->parameters.size()); ++i)
		if(is_output_parameter(*decl->parameters[i]))
			add_write(own, call.arguments[i].get());
	return own;
}

void add_write(FunctionEffects::Effects& effects_out, Expression* target)
{
	if(VariableDeclaration* var = get_root_variable(target))
		effects_out.writes.insert(var);
	else
		effects_out.opaque = true;
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor
