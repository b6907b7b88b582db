#include "gl/sl/transform/evaluation_order_normalizer.h"
#include <algorithm>
#include <cstring>
#include "gl/sl/analysis/detail/literal_integer.h"
#include "gl/sl/features.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

const std::string temporary_base = "_eval";

bool is_token(const Operator* oper, const char* token)
{
	return oper && !std::strcmp(oper->token, token);
}

bool is_subscript_expression(const Expression& expr)
{
	return dynamic_cast<const BinaryExpression*>(&expr) && !dynamic_cast<const Assignment*>(&expr) && is_token(expr.oper, "[");
}

/** Calls f with each subscript along a place, outermost first. */
template<typename F>
void for_each_subscript(Expression& place, const F& f)
{
	for(Expression* part=&place; part; )
	{
		if(is_subscript_expression(*part))
		{
			auto& binary = static_cast<BinaryExpression&>(*part);
			f(binary);
			part = binary.left.get();
		}
		else if(auto* member = dynamic_cast<MemberAccess*>(part))
			part = member->left.get();
		else if(auto* swizzle = dynamic_cast<Swizzle*>(part))
			part = swizzle->left.get();
		else
			part = nullptr;
	}
}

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

/** Whether values of the type carry a precision: numbers and their vectors,
matrices and arrays. */
bool has_precision(TypeDeclaration* type)
{
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind==BasicTypeDeclaration::INT || basic->kind==BasicTypeDeclaration::FLOAT)
			return true;
		if(basic->kind==BasicTypeDeclaration::BOOL || basic->kind==BasicTypeDeclaration::VOID)
			return false;
		type = basic->base_type;
	}
	return false;
}

/** The precision an operation computes a value at: the highest of its
operands'.  An operand without one has its type's default, which is not
known here, so then only highp is certain to be no lower. */
class PrecisionCollector: private TraversingVisitor
{
private:
	int highest = 0;
	bool defaulted = false;

public:
	std::string apply(Expression& expr)
	{
		expr.visit(*this);
		static const char* const names[] = { "", "lowp", "mediump", "highp" };
		if(!highest)
			return std::string();
		return names[defaulted ? 3 : highest];
	}

private:
	using TraversingVisitor::visit;

	void take(const VariableDeclaration* decl, TypeDeclaration* type)
	{
		if(!has_precision(type))
			return;
		const std::string& p = (decl ? decl->precision : std::string());
		int rank = (p=="highp" ? 3 : p=="mediump" ? 2 : p=="lowp" ? 1 : 0);
		if(rank)
			highest = std::max(highest, rank);
		else
			defaulted = true;
	}

	void visit(VariableReference& ref) override { take(ref.declaration, ref.type); }
	void visit(MemberAccess& member) override { take(member.declaration, member.type); }

	void visit(BinaryExpression& binary) override
	{
		binary.left->visit(*this);
		// An index has no part in the element's precision.
		if(!is_subscript_expression(binary))
			binary.right->visit(*this);
	}

	void visit(TernaryExpression& ternary) override
	{
		ternary.true_expr->visit(*this);
		ternary.false_expr->visit(*this);
	}

	void visit(FunctionCall& call) override
	{
		// A function of the module returns at its declared type's default.
		if(!call.constructor && call.declaration && call.declaration->source>=0)
			take(nullptr, call.type);
		else
			TraversingVisitor::visit(call);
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

TypeDeclaration* strip_aliases(TypeDeclaration* type)
{
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind!=BasicTypeDeclaration::ALIAS || !basic->base_type)
			break;
		type = basic->base_type;
	}
	return type;
}

/** Whether a local variable can hold a value of the type; arrays need their size too. */
bool holdable(TypeDeclaration* type)
{
	type = strip_aliases(type);
	if(BasicTypeDeclaration* basic = as_basic_type(type))
		return basic->kind!=BasicTypeDeclaration::VOID && basic->kind!=BasicTypeDeclaration::ARRAY && basic->kind!=BasicTypeDeclaration::ALIAS;
	// Blocks and opaque types have no local copies.
	if(StructDeclaration* strct = as_struct_type(type))
		return strct->block_name.empty();
	return false;
}

BasicTypeDeclaration* as_array_type(TypeDeclaration* type)
{
	BasicTypeDeclaration* basic = as_basic_type(strip_aliases(type));
	return (basic && basic->kind==BasicTypeDeclaration::ARRAY ? basic : nullptr);
}

/** The size of an array value as the declaration it comes from gives it, or
null when it is not known here. */
const Expression* find_array_size(const Expression& value)
{
	const VariableDeclaration* decl = nullptr;
	if(auto* ref = dynamic_cast<const VariableReference*>(&value))
		decl = ref->declaration;
	else if(auto* member = dynamic_cast<const MemberAccess*>(&value))
		decl = member->declaration;
	else if(auto* ternary = dynamic_cast<const TernaryExpression*>(&value))
	{
		const Expression* size = find_array_size(*ternary->true_expr);
		return (size ? size : find_array_size(*ternary->false_expr));
	}
	return (decl && decl->array ? decl->array_size.get() : nullptr);
}

/** Whether a local variable can hold the value. */
bool holdable(const Expression& value)
{
	if(BasicTypeDeclaration* array = as_array_type(value.type))
		return holdable(array->base_type) && find_array_size(value);
	return holdable(value.type);
}

bool is_void(TypeDeclaration* type)
{
	BasicTypeDeclaration* basic = as_basic_type(strip_aliases(type));
	return basic && basic->kind==BasicTypeDeclaration::VOID;
}

NodePtr<Expression> make_reference(VariableDeclaration& var, TypeDeclaration* type)
{
	auto* ref = new VariableReference;
	ref->source = var.source;
	ref->line = var.line;
	ref->name = var.name;
	ref->declaration = &var;
	ref->type = type;
	return NodePtr<Expression>(ref);
}

NodePtr<Expression> make_bool(bool value)
{
	auto* literal = new Literal;
	literal->token = (value ? "true" : "false");
	literal->value = value;
	return NodePtr<Expression>(literal);
}

NodePtr<Expression> make_not(NodePtr<Expression> expr)
{
	auto* unary = new UnaryExpression;
	unary->source = expr->source;
	unary->line = expr->line;
	unary->oper = &Operator::get_operator("!", Operator::PREFIX);
	unary->expression = std::move(expr);
	return NodePtr<Expression>(unary);
}

NodePtr<Statement> make_assignment(NodePtr<Expression> target, NodePtr<Expression> value)
{
	auto* assign = new Assignment;
	assign->source = target->source;
	assign->line = target->line;
	assign->oper = &Operator::get_operator("=", Operator::BINARY);
	assign->type = target->type;
	assign->left = std::move(target);
	assign->right = std::move(value);
	auto* statement = new ExpressionStatement;
	statement->source = assign->source;
	statement->line = assign->line;
	statement->expression = NodePtr<Expression>(assign);
	return NodePtr<Statement>(statement);
}

} // namespace

struct EvaluationOrderNormalizer::Event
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

EvaluationOrderNormalizer::EvaluationOrderNormalizer() = default;
EvaluationOrderNormalizer::~EvaluationOrderNormalizer() = default;

bool EvaluationOrderNormalizer::apply(Stage& stage, const Features& features)
{
	// An array is copied whole where the target has array initialisers; the
	// output then needs their version.
	required_version = &stage.required_features.glsl_version;
	whole_array_version = (features.target_api==OPENGL_ES ? Version(3, 0) : Version(1, 20));
	whole_arrays = features.has_glsl_version(whole_array_version);
	for(NodePtr<Statement>& s: stage.content.body)
		if(auto* func = leaf_cast<FunctionDeclaration>(s.get()); func && func->definition==func)
			walk_function(*func);
	return changed;
}

void EvaluationOrderNormalizer::walk_function(FunctionDeclaration& func)
{
	function = &func;
	locals_collected = false;
	walk_block(func.body);
}

void EvaluationOrderNormalizer::collect_locals()
{
	if(locals_collected)
		return;
	locals.clear();
	LocalCollector(locals).apply(*function);
	locals_collected = true;
}

void EvaluationOrderNormalizer::walk_block(Block& b)
{
	for(auto i=b.body.begin(); i!=b.body.end(); ++i)
		walk_statement(b, i);
}

void EvaluationOrderNormalizer::walk_statement(Block& b, NodeList<Statement>::iterator& i)
{
	Statement* statement = i->get();
	NodeList<Statement> list;
	if(auto* expr = leaf_cast<ExpressionStatement>(statement))
	{
		if(expr->expression && needs_split(*expr->expression, true))
		{
			split(expr->expression, true, list, b);
			b.body.splice(i, list);
			// A call with its copy-backs may have become statements of its own.
			if(!expr->expression || dynamic_cast<VariableReference*>(expr->expression.get()))
				i = std::prev(b.body.erase(i));
		}
	}
	else if(auto* var = leaf_cast<VariableDeclaration>(statement))
	{
		if(var->init_expression && needs_split(*var->init_expression, false))
		{
			split(var->init_expression, false, list, b);
			b.body.splice(i, list);
		}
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
	b.body.splice(i, list);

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
		pre = &list;
		/* The flag is read in the body, where a variable of the loop must
		not hide it; named there, it is declared before the loop. */
		scope = &iter.body;
		VariableDeclaration* first = add_temporary(nullptr, make_bool(true));
		first->type = "bool";
		b.variables[first->name] = first;
		b.body.splice(i, list);

		auto* cond = new Conditional;
		cond->source = iter.source;
		cond->line = iter.line;
		cond->condition = make_reference(*first, nullptr);
		cond->body.body.push_back(make_assignment(make_reference(*first, nullptr), make_bool(false)));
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
		iter.loop_expression = nullptr;
		prefix.push_back(NodePtr<Statement>(cond));
	}
	if(split_condition)
	{
		split(iter.condition, false, prefix, iter.body);
		auto* cond = new Conditional;
		cond->source = iter.source;
		cond->line = iter.line;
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

bool EvaluationOrderNormalizer::needs_split(Expression& expr, bool root_write)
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

bool EvaluationOrderNormalizer::reads_outside(Expression& expr, bool root_store, const FunctionCall& call)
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

bool EvaluationOrderNormalizer::conflict(const Event& a, const Event& b) const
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

void EvaluationOrderNormalizer::collect_value(Expression& expr)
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

void EvaluationOrderNormalizer::collect_place(Expression& expr, const FunctionCall* call)
{
	if(is_subscript_expression(expr))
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

void EvaluationOrderNormalizer::collect_call(FunctionCall& call)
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
	FunctionEffects::Effects own = own_effects(call);
	if(own.side_effects())
		push_effect(own, begin);
}

void EvaluationOrderNormalizer::push_effect(const FunctionEffects::Effects& running, std::size_t begin)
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

FunctionEffects::Effects EvaluationOrderNormalizer::own_effects(FunctionCall& call)
{
	FunctionEffects::Effects own = effects.get(call);
	const FunctionDeclaration* decl = (call.constructor ? nullptr : call.declaration);
	for(std::size_t i=0; (decl && i<call.arguments.size() && i<decl->parameters.size()); ++i)
		if(is_output_parameter(*decl->parameters[i]))
			add_write(own, call.arguments[i].get());
	return own;
}

void EvaluationOrderNormalizer::add_write(FunctionEffects::Effects& effects_out, Expression* target)
{
	if(VariableDeclaration* var = get_root_variable(target))
		effects_out.writes.insert(var);
	else
		effects_out.opaque = true;
}

void EvaluationOrderNormalizer::split(NodePtr<Expression>& slot, bool root, NodeList<Statement>& list, Block& b)
{
	pending.clear();
	copy_backs.clear();
	pre = &list;
	scope = &b;
	changed = true;
	if(auto* assign = dynamic_cast<Assignment*>(slot.get()); assign && root)
		split_assignment(slot, true);
	else if(auto* unary = dynamic_cast<UnaryExpression*>(slot.get()); unary && root && is_increment(unary->oper))
		split_place(unary->expression, nullptr);
	else if(dynamic_cast<FunctionCall*>(slot.get()) && root)
		split_call(slot, true);
	else
		split_value(slot);
	pending.clear();
}

void EvaluationOrderNormalizer::split_value(NodePtr<Expression>& slot)
{
	Expression& expr = *slot;
	std::size_t mark = pending.size();
	if(!effects.has_side_effects(expr))
		;
	else if(dynamic_cast<Assignment*>(&expr))
		split_assignment(slot, false);
	else if(auto* unary = dynamic_cast<UnaryExpression*>(&expr))
	{
		if(is_increment(unary->oper))
			split_increment(slot, false);
		else
			split_value(unary->expression);
	}
	else if(dynamic_cast<TernaryExpression*>(&expr))
		split_ternary(slot);
	else if(auto* binary = dynamic_cast<BinaryExpression*>(&expr))
	{
		if(is_token(binary->oper, "&&") || is_token(binary->oper, "||"))
			split_logical(slot);
		else if(is_subscript_expression(*binary))
		{
			// The element is read after the subscript ran, whatever the type indexed.
			split_place(binary->left, nullptr);
			split_value(binary->right);
		}
		else
		{
			split_value(binary->left);
			split_value(binary->right);
		}
	}
	else if(dynamic_cast<FunctionCall*>(&expr))
		split_call(slot, false);
	else if(auto* member = dynamic_cast<MemberAccess*>(&expr))
		split_value(member->left);
	else if(auto* swizzle = dynamic_cast<Swizzle*>(&expr))
		split_value(swizzle->left);
	// What is left of it has no side effects: one value from now on.
	pending.resize(mark);
	if(slot)
		pending.push_back({ &slot });
}

void EvaluationOrderNormalizer::split_place(NodePtr<Expression>& slot, const FunctionCall* call)
{
	Expression& expr = *slot;
	if(is_subscript_expression(expr))
	{
		auto& binary = static_cast<BinaryExpression&>(expr);
		split_place(binary.left, call);
		std::size_t mark = pending.size();
		split_value(binary.right);
		for(std::size_t i=mark; i<pending.size(); ++i)
			pending[i].place_of = call;
	}
	else if(auto* member = dynamic_cast<MemberAccess*>(&expr))
		split_place(member->left, call);
	else if(auto* swizzle = dynamic_cast<Swizzle*>(&expr))
		split_place(swizzle->left, call);
	else if(!dynamic_cast<VariableReference*>(&expr))
		split_value(slot);
}

void EvaluationOrderNormalizer::split_call(NodePtr<Expression>& slot, bool root)
{
	auto& call = static_cast<FunctionCall&>(*slot);
	const FunctionDeclaration* decl = (call.constructor ? nullptr : call.declaration);
	std::size_t mark = pending.size();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		if(decl && i<decl->parameters.size() && is_output_parameter(*decl->parameters[i]))
		{
			split_place(call.arguments[i], &call);
			// A built-in's inout argument is the memory it works on, not a copy.
			if(decl->definition && decl->parameters[i]->interface=="inout")
			{
				Pending value;
				value.slot = &call.arguments[i];
				value.inout_call = &call;
				pending.push_back(value);
			}
		}
		else
			split_value(call.arguments[i]);
	}

	// The values are passed now; where out arguments go is needed after the call.
	std::size_t kept = mark;
	for(std::size_t i=mark; i<pending.size(); ++i)
		if(pending[i].place_of==&call)
			pending[kept++] = pending[i];
	pending.resize(kept);

	FunctionEffects::Effects own = own_effects(call);
	if(own.side_effects())
	{
		hold_for(own);
		if(!root || copy_backs.count(&call))
			lift(slot, &call);
	}
	pending.resize(mark);
}

void EvaluationOrderNormalizer::split_assignment(NodePtr<Expression>& slot, bool root)
{
	auto& assign = static_cast<Assignment&>(*slot);
	std::size_t mark = pending.size();
	split_place(assign.left, nullptr);
	bool compound = !is_token(assign.oper, "=");
	if(compound)
	{
		Pending value;
		value.slot = &assign.left;
		value.compound = &assign;
		pending.push_back(value);
	}
	split_value(assign.right);
	pending.resize(mark);
	auto held = held_compounds.find(&assign);
	if(held!=held_compounds.end())
	{
		// x op= y becomes x = held op y.
		std::string token = assign.oper->token;
		TypeDeclaration* type = assign.left->type;
		auto* binary = new BinaryExpression;
		binary->source = assign.source;
		binary->line = assign.line;
		binary->oper = &Operator::get_operator(token.substr(0, token.size()-1), Operator::BINARY);
		binary->type = type;
		binary->left = make_reference(*held->second, type);
		binary->right = std::move(assign.right);
		assign.right = NodePtr<Expression>(binary);
		assign.oper = &Operator::get_operator("=", Operator::BINARY);
		held_compounds.erase(held);
	}

	if(!root)
	{
		FunctionEffects::Effects written;
		add_write(written, assign.left.get());
		hold_for(written);
		lift(slot, nullptr);
	}
}

void EvaluationOrderNormalizer::split_increment(NodePtr<Expression>& slot, bool root)
{
	auto& unary = static_cast<UnaryExpression&>(*slot);
	std::size_t mark = pending.size();
	split_place(unary.expression, nullptr);
	pending.resize(mark);
	if(!root)
	{
		FunctionEffects::Effects written;
		add_write(written, unary.expression.get());
		hold_for(written);
		lift(slot, nullptr);
	}
}

void EvaluationOrderNormalizer::split_logical(NodePtr<Expression>& slot)
{
	auto& binary = static_cast<BinaryExpression&>(*slot);
	std::size_t mark = pending.size();
	split_value(binary.left);
	if(!effects.has_side_effects(*binary.right))
		return split_value(binary.right);

	// The right side runs only when the left does not decide the result.
	pending.resize(mark);
	hold_for(effects.evaluate(*binary.right));
	bool is_and = is_token(binary.oper, "&&");
	TypeDeclaration* type = binary.type;
	NodePtr<Expression> right = std::move(binary.right);
	VariableDeclaration* result = add_temporary(type, std::move(binary.left));
	auto* cond = new Conditional;
	cond->source = binary.source;
	cond->line = binary.line;
	cond->condition = make_reference(*result, type);
	if(!is_and)
		cond->condition = make_not(std::move(cond->condition));
	split_branch(right, cond->body, result);
	pre->push_back(NodePtr<Statement>(cond));
	slot = make_reference(*result, type);
}

void EvaluationOrderNormalizer::split_ternary(NodePtr<Expression>& slot)
{
	auto& ternary = static_cast<TernaryExpression&>(*slot);
	std::size_t mark = pending.size();
	split_value(ternary.condition);
	bool true_effects = effects.has_side_effects(*ternary.true_expr);
	bool void_branches = is_void(ternary.type);
	if((!true_effects && !effects.has_side_effects(*ternary.false_expr)) || (!void_branches && !holdable(ternary)))
	{
		split_value(ternary.true_expr);
		split_value(ternary.false_expr);
		return;
	}

	// Only the branch chosen runs.
	pending.resize(mark);
	FunctionEffects::Effects branches = effects.evaluate(*ternary.true_expr);
	FunctionEffects::Effects other = effects.evaluate(*ternary.false_expr);
	branches.reads.insert(other.reads.begin(), other.reads.end());
	branches.writes.insert(other.writes.begin(), other.writes.end());
	branches.opaque |= other.opaque;
	hold_for(branches);

	TypeDeclaration* type = ternary.type;
	// Void branches are statements of their own; there is no value to hold.
	VariableDeclaration* result = (void_branches ? nullptr : add_temporary(type, nullptr, find_array_size(ternary)));
	if(result && has_precision(type))
		result->precision = PrecisionCollector().apply(ternary);
	auto* cond = new Conditional;
	cond->source = ternary.source;
	cond->line = ternary.line;
	cond->condition = std::move(ternary.condition);
	NodePtr<Expression> true_expr = std::move(ternary.true_expr);
	NodePtr<Expression> false_expr = std::move(ternary.false_expr);
	split_branch(true_expr, cond->body, result);
	split_branch(false_expr, cond->else_body, result);
	pre->push_back(NodePtr<Statement>(cond));
	slot = (result ? make_reference(*result, type) : nullptr);
}

void EvaluationOrderNormalizer::split_branch(NodePtr<Expression>& expr, Block& body, VariableDeclaration* result)
{
	std::vector<Pending> saved_pending;
	saved_pending.swap(pending);
	NodeList<Statement>* saved_pre = pre;
	Block* saved_scope = scope;
	body.parent = scope;
	pre = &body.body;
	scope = &body;
	split_value(expr);
	pending.clear();
	if(result)
	{
		TypeDeclaration* type = expr->type;
		body.body.push_back(make_assignment(make_reference(*result, type), std::move(expr)));
	}
	else if(expr)
	{
		auto* statement = new ExpressionStatement;
		statement->source = expr->source;
		statement->line = expr->line;
		statement->expression = std::move(expr);
		body.body.push_back(NodePtr<Statement>(statement));
	}
	pending.swap(saved_pending);
	pre = saved_pre;
	scope = saved_scope;
}

void EvaluationOrderNormalizer::hold_for(const FunctionEffects::Effects& running)
{
	if(running.writes.empty() && !running.opaque)
		return;
	// Entries are added as holding proceeds; index them.
	for(std::size_t i=0; i<pending.size(); ++i)
		if(pending[i].slot && *pending[i].slot && reads_changed(**pending[i].slot, running))
			hold(pending[i]);
}

bool EvaluationOrderNormalizer::reads_changed(Expression& expr, const FunctionEffects::Effects& running)
{
	VariableSet reads;
	ReadCollector(effects, reads).apply(expr);
	for(Statement* r: reads)
		if(running.writes.count(r) || (running.opaque && !locals.count(r)))
			return true;
	return false;
}

void EvaluationOrderNormalizer::hold(Pending& entry)
{
	NodePtr<Expression>& slot = *entry.slot;
	if(!holdable(*slot))
		return;
	TypeDeclaration* type = slot->type;
	if(!entry.inout_call && !entry.compound)
	{
		VariableDeclaration* var = add_temporary(type, std::move(slot));
		slot = make_reference(*var, type);
		entry.slot = nullptr;
		return;
	}

	// The value is read here, and the same element is written later.
	for_each_subscript(*slot, [&](BinaryExpression& subscript){
		if(!dynamic_cast<Literal*>(subscript.right.get()) && holdable(*subscript.right))
		{
			TypeDeclaration* index_type = subscript.right->type;
			VariableDeclaration* index = add_temporary(index_type, std::move(subscript.right));
			subscript.right = make_reference(*index, index_type);
		}
	});
	VariableDeclaration* var = add_temporary(type, NodePtr<Expression>(slot));
	if(entry.inout_call)
	{
		// The place itself goes to the copy-back, where pending entries may still point.
		copy_backs[entry.inout_call].push_back(make_assignment(std::move(slot), make_reference(*var, type)));
		slot = make_reference(*var, type);
	}
	else
		// The right side is being split; it is rewritten once done.
		held_compounds[entry.compound] = var;
	entry.slot = nullptr;
	entry.inout_call = nullptr;
	entry.compound = nullptr;
}

void EvaluationOrderNormalizer::lift(NodePtr<Expression>& slot, const FunctionCall* call)
{
	if(is_void(slot->type))
	{
		auto* statement = new ExpressionStatement;
		statement->source = slot->source;
		statement->line = slot->line;
		statement->expression = std::move(slot);
		pre->push_back(NodePtr<Statement>(statement));
	}
	else if(holdable(*slot))
	{
		TypeDeclaration* type = slot->type;
		VariableDeclaration* var = add_temporary(type, std::move(slot));
		slot = make_reference(*var, type);
	}
	else
		return;
	if(call)
	{
		auto i = copy_backs.find(call);
		if(i!=copy_backs.end())
		{
			for(NodePtr<Statement>& s: i->second)
				pre->push_back(std::move(s));
			copy_backs.erase(i);
		}
	}
}

VariableDeclaration* EvaluationOrderNormalizer::add_temporary(TypeDeclaration* type, NodePtr<Expression> init, const Expression* array_size)
{
	auto* var = new VariableDeclaration;
	if(init)
	{
		var->source = init->source;
		var->line = init->line;
		if(has_precision(init->type))
			var->precision = PrecisionCollector().apply(*init);
	}
	if(BasicTypeDeclaration* array = as_array_type(type))
	{
		if(init)
			array_size = find_array_size(*init);
		var->type = strip_aliases(array->base_type)->name;
		var->array = true;
		var->array_size = NodePtr<Expression>(static_cast<Expression*>(array_size->clone()));
	}
	else if(type)
		var->type = strip_aliases(type)->name;
	var->name = get_unused_variable_name(*scope, temporary_base);
	scope->variables[var->name] = var;
	locals.insert(var);
	pre->push_back(NodePtr<Statement>(var));
	// GLSL 1.10 and ES 1.00 have no array initialisers.
	std::int64_t size = 0;
	if(init && var->array && !whole_arrays && Detail::get_literal_integer(var->array_size.get(), size) && size>0)
		add_element_copies(make_reference(*var, type), std::move(init), size);
	else
	{
		if(init && var->array && *required_version<whole_array_version)
			*required_version = whole_array_version;
		var->init_expression = std::move(init);
	}
	return var;
}

void EvaluationOrderNormalizer::add_element_copies(NodePtr<Expression> target, NodePtr<Expression> value, std::int64_t size)
{
	TypeDeclaration* element_type = as_array_type(target->type)->base_type;
	// The last element takes the expression itself, where pending entries may point.
	auto element = [&](NodePtr<Expression>& whole, std::int64_t i){
		auto* index = new Literal;
		index->token = std::to_string(i);
		index->value = static_cast<int>(i);
		auto* subscript = new BinaryExpression;
		subscript->source = whole->source;
		subscript->line = whole->line;
		subscript->oper = &Operator::get_operator("[", Operator::BINARY);
		subscript->type = element_type;
		subscript->left = (i+1<size ? NodePtr<Expression>(whole) : std::move(whole));
		subscript->right = NodePtr<Expression>(index);
		return NodePtr<Expression>(subscript);
	};
	for(std::int64_t i=0; i<size; ++i)
		pre->push_back(make_assignment(element(target, i), element(value, i)));
}

} // namespace SL
} // namespace GL
} // namespace Qor
