/*
 * Rewrites an expression into a sequence of statements so that its side effects run from left to
 * right, whatever order a driver would pick. StatementSplitter walks the expression and keeps in
 * pending the slots of values passed on the way but still in place. Before an operation with
 * effects runs, hold_for moves the pending values it could change into temporaries, and lift then
 * takes the operation out. ArrayCopies decides whether arrays are stored whole or in pieces, and
 * the collectors choose precisions for temporaries. set_target must run first, as temporaries need
 * its names, default precisions and array rules.
 */
#include "gl/sl/transform/detail/statement_splitter.h"
#include <algorithm>
#include "gl/sl/analysis/detail/literal_integer.h"
#include "gl/sl/features.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

namespace {

const std::string temporary_base = "_eval";

/** The kind of number values of the type are made of, or VOID where they
carry no precision: vectors, matrices and arrays have their elements'. */
BasicTypeDeclaration::Kind get_precision_kind(TypeDeclaration* type)
{
	// Each step goes one base_type down, so an array of a float vector goes to the vector, then to
	// float, and gives FLOAT. Aliases are passed through the same way.
	while(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(basic->kind==BasicTypeDeclaration::INT || basic->kind==BasicTypeDeclaration::FLOAT)
			return basic->kind;
		if(basic->kind==BasicTypeDeclaration::BOOL || basic->kind==BasicTypeDeclaration::VOID)
			break;
		type = basic->base_type;
	}
	return BasicTypeDeclaration::VOID;
}

bool has_precision(TypeDeclaration* type)
{
	return get_precision_kind(type)!=BasicTypeDeclaration::VOID;
}

// Ranks can be compared with std::max. Zero stands for no qualifier, and in DefaultPrecisions for
// a default that is not known.
int get_precision_rank(const std::string& precision)
{
	return (precision=="highp" ? 3 : precision=="mediump" ? 2 : precision=="lowp" ? 1 : 0);
}

/** The precision an operation computes a value at: the highest of its
operands'.  An operand without one has its type's default in the stage;
where that is not known, only highp is certain to be no lower.  Without a
qualified operand the value takes its own default like them. */
class PrecisionCollector: private TraversingVisitor
{
private:
	const DefaultPrecisions& defaults;
	// Highest rank among the operands with a qualifier; zero means there was none.
	int highest = 0;
	// Highest default rank among the unqualified operands. It is kept apart from highest because
	// defaults alone must not produce a qualifier.
	int highest_default = 0;
	// Set when an unqualified operand has a type whose default rank is 0.
	bool default_unknown = false;

public:
	explicit PrecisionCollector(const DefaultPrecisions& d): defaults(d) { }

	// The ranks add up in the object, so each expression needs a new collector. In a fragment
	// stage without precision statements, a lowp int plus a plain int gives max(1, 2), mediump; a
	// lowp float plus a plain float gives highp, because the float default is unknown there.
	std::string apply(Expression& expr)
	{
		expr.visit(*this);
		static const char* const names[] = { "", "lowp", "mediump", "highp" };
		if(!highest)
			return std::string();
		return names[default_unknown ? 3 : std::max(highest, highest_default)];
	}

private:
	using TraversingVisitor::visit;

	// Sorts one operand into the three fields. A null declaration counts as unqualified, and a
	// type without precision, such as bool, leaves the result alone.
	void take(const VariableDeclaration* decl, TypeDeclaration* type)
	{
		BasicTypeDeclaration::Kind kind = get_precision_kind(type);
		if(kind==BasicTypeDeclaration::VOID)
			return;
		if(int rank = get_precision_rank(decl ? decl->precision : std::string()))
			highest = std::max(highest, rank);
		else if(int rank_default = (kind==BasicTypeDeclaration::INT ? defaults.int_rank : defaults.float_rank))
			highest_default = std::max(highest_default, rank_default);
		else
			default_unknown = true;
	}

	void visit(VariableReference& ref) override { take(ref.declaration, ref.type); }
	// The member's own declaration decides, so the expression it is taken from is not visited.
	void visit(MemberAccess& member) override { take(member.declaration, member.type); }

	void visit(BinaryExpression& binary) override
	{
		binary.left->visit(*this);
		// An index has no part in the element's precision.
		if(!is_subscript(binary))
			binary.right->visit(*this);
	}

	// The condition only selects a value, so its operands do not count towards the precision.
	void visit(TernaryExpression& ternary) override
	{
		ternary.true_expr->visit(*this);
		ternary.false_expr->visit(*this);
	}

	// Built-ins and constructors are judged by their arguments, which the traversal reaches.
	void visit(FunctionCall& call) override
	{
		// A function of the module returns at its declared type's default.
		if(!call.constructor && call.declaration && call.declaration->source>=0)
			take(nullptr, call.type);
		else
			TraversingVisitor::visit(call);
	}
};

// Gives the first type that is not an alias. An alias without a base type is returned as it is,
// and holdable then rejects it.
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
	// Arrays are refused here because the type alone does not give their size; the overload taking
	// an expression looks for it.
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
		// Either branch may supply the size: when the true one has none that can be found, the
		// false one is asked.
		const Expression* size = find_array_size(*ternary->true_expr);
		return (size ? size : find_array_size(*ternary->false_expr));
	}
	return (decl && decl->array ? decl->array_size.get() : nullptr);
}

/** An array's element count, or 0 where the size is no literal. */
std::int64_t get_piece_count(const Expression* size)
{
	// Zero also covers a literal that is zero or negative, so callers can test the result as a
	// flag.
	std::int64_t count = 0;
	return (Detail::get_literal_integer(size, count) && count>0 ? count : 0);
}

/** Whether every array in a value of the type has a literal size, so that
the value can be copied piece by piece. */
bool piece_counts_known(TypeDeclaration* type, const Expression* size)
{
	// The element type is checked with a null size, so an array whose elements are arrays is
	// reported as not countable.
	if(BasicTypeDeclaration* array = as_array_type(type))
		return get_piece_count(size) && piece_counts_known(array->base_type, nullptr);
	if(StructDeclaration* strct = as_struct_type(strip_aliases(type)))
		for(const NodePtr<Statement>& s: strct->members.body)
			if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()))
				if(!piece_counts_known(member->type_declaration, (member->array ? member->array_size.get() : nullptr)))
					return false;
	return true;
}

/** The whole itself for the last piece, where pending entries may point;
a copy for the others. */
NodePtr<Expression> take_whole(NodePtr<Expression>& whole, bool last)
{
	return (last ? std::move(whole) : NodePtr<Expression>(whole));
}

NodePtr<Expression> make_element(NodePtr<Expression> whole, std::int64_t i, TypeDeclaration* type)
{
	auto* index = new Literal;
	index->token = std::to_string(i);
	index->value = static_cast<int>(i);
	auto* subscript = new BinaryExpression;
	// The position is read from whole before it is moved into the subscript; afterwards whole is
	// empty.
	subscript->source = whole->source;
	subscript->line = whole->line;
	subscript->oper = &Operator::get_operator("[", Operator::BINARY);
	subscript->type = type;
	subscript->left = std::move(whole);
	subscript->right = NodePtr<Expression>(index);
	return NodePtr<Expression>(subscript);
}

NodePtr<Expression> make_member(NodePtr<Expression> whole, VariableDeclaration& member, int index)
{
	auto* access = new MemberAccess;
	access->source = whole->source;
	access->line = whole->line;
	access->oper = &Operator::get_operator(".", Operator::POSTFIX);
	access->type = member.type_declaration;
	access->left = std::move(whole);
	access->member = member.name;
	access->declaration = &member;
	access->index = index;
	return NodePtr<Expression>(access);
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

/** Takes the default precisions the stage's statements declare.  One in a
function holds only in its scope: the type's default is not known then. */
class PrecisionStatementCollector: private TraversingVisitor
{
private:
	DefaultPrecisions& defaults;
	// False while a function is being traversed, so that precision statements inside it are told
	// apart from global ones.
	bool top_level = true;

public:
	explicit PrecisionStatementCollector(DefaultPrecisions& d): defaults(d) { }

	void apply(Block& content)
	{
		for(const NodePtr<Statement>& s: content.body)
			s->visit(*this);
	}

private:
	using TraversingVisitor::visit;

	void visit(Precision& precision) override
	{
		// The reference binds to float_rank for every type but int, sampler types included, so the
		// test below must stay in front of the write. Statements are taken in order: a later one
		// for the same type replaces the rank.
		int& rank = (precision.type=="int" ? defaults.int_rank : defaults.float_rank);
		if(precision.type=="int" || precision.type=="float")
			rank = (top_level ? get_precision_rank(precision.precision) : 0);
	}

	void visit(FunctionDeclaration& func) override
	{
		top_level = false;
		TraversingVisitor::visit(func);
		top_level = true;
	}
};

/** Finds an assignment whose value the output copies piece by piece. */
class PieceCopyFinder: private TraversingVisitor
{
private:
	const ArrayCopies& copies;
	// Stays true once set, so a finder serves for one expression.
	bool found = false;

public:
	explicit PieceCopyFinder(const ArrayCopies& c): copies(c) { }

	bool apply(Expression& expr)
	{
		expr.visit(*this);
		return found;
	}

private:
	using TraversingVisitor::visit;

	void visit(Assignment& assign) override
	{
		// The search goes on inside an assignment that does not match, so that one nested in its
		// operands is found too.
		if(is_token(assign.oper, "=") && copies.copies_in_pieces(*assign.left))
			found = true;
		else
			TraversingVisitor::visit(assign);
	}
};

} // namespace

bool holds_array(TypeDeclaration* type)
{
	if(as_array_type(type))
		return true;
	// A struct counts as soon as one member holds an array, at whatever depth of nested structs.
	if(StructDeclaration* strct = as_struct_type(strip_aliases(type)))
		for(const NodePtr<Statement>& s: strct->members.body)
			if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()); member && holds_array(member->type_declaration))
				return true;
	return false;
}

// Plain places are variables with members and with subscripts by a literal or a variable: s.a[i]
// is one, a[i+1] and a swizzle are not. Such a place can be evaluated repeatedly without running
// an operation in an index.
bool is_plain_place(const Expression& expr)
{
	if(dynamic_cast<const VariableReference*>(&expr))
		return true;
	if(const auto* member = dynamic_cast<const MemberAccess*>(&expr))
		return is_plain_place(*member->left);
	if(!is_subscript(expr))
		return false;
	const auto& binary = static_cast<const BinaryExpression&>(expr);
	const Expression& index = *binary.right;
	return is_plain_place(*binary.left) && (dynamic_cast<const Literal*>(&index) || dynamic_cast<const VariableReference*>(&index));
}

// The type is passed in because add_temporary gives its variables a type name but sets no
// type_declaration.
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

// Takes over both expressions. The target's position and type are copied before it is moved, so
// those lines have to stay ahead of the moves.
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

StatementSplitter::StatementSplitter(FunctionEffects& e, VariableSet& l): effects(e), locals(l) { }

void StatementSplitter::set_target(Stage& stage, const Features& features)
{
	// Other stages than fragment declare highp for both before the source.
	bool fragment = (stage.type==Stage::FRAGMENT);
	// These are the defaults from before any precision statement; a fragment stage has none for
	// float, hence rank 0. The collector runs after them so that the stage's own statements
	// override them.
	defaults.int_rank = get_precision_rank(fragment ? "mediump" : "highp");
	defaults.float_rank = get_precision_rank(fragment ? "" : "highp");
	PrecisionStatementCollector(defaults).apply(stage.content);
	array_copies.set_target(stage, features);
	names = std::make_unique<FreshNames>(stage);
}

// Leaves in slot what remains of the expression and appends the rest to the list. With root set,
// the outermost assignment, increment or call may stay in slot, as nothing after it needs its
// value. Slot can come back empty, for instance when a void ternary became a conditional, so the
// caller has to test it.
void StatementSplitter::split(NodePtr<Expression>& slot, bool root, NodeList<Statement>& list, Block& b)
{
	pending.clear();
	copy_backs.clear();
	pre = &list;
	scope = &b;
	if(auto* assign = dynamic_cast<Assignment*>(slot.get()); assign && root)
		split_assignment(slot, true);
	else if(auto* unary = dynamic_cast<UnaryExpression*>(slot.get()); unary && root && is_increment(unary->oper))
		split_place(unary->expression, nullptr);
	else if(dynamic_cast<FunctionCall*>(slot.get()) && root)
		split_call(slot, true);
	else
		split_value(slot);
	// The entries point into the expression, which the caller is free to change from here on.
	pending.clear();
}

// Splits one operand and leaves at most one pending entry for it. Entries made for its parts are
// dropped at the end, since the whole expression now stands for them. In a + f() the entry for a
// is still pending when f is reached, so a is held if f writes it.
void StatementSplitter::split_value(NodePtr<Expression>& slot)
{
	Expression& expr = *slot;
	std::size_t mark = pending.size();
	if(!effects.has_side_effects(expr))
		;
	else if(dynamic_cast<Assignment*>(&expr))
		split_assignment(slot, false);
	else if(auto* unary = dynamic_cast<UnaryExpression*>(&expr))
	{
		// Other unary operators have no effect of their own; only their operand is split.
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
		else if(is_subscript(*binary))
		{
			// The element is read after the subscript ran, whatever the type indexed.
			split_place(binary->left, nullptr);
			split_value(binary->right);
		}
		else
		{
			// Left goes first, so that its value is pending while the right side is split.
			// Swapping the two lines would change the order of effects.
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
	// A void call or ternary that was moved out leaves an empty slot, and there is no value to
	// track.
	if(slot)
		pending.push_back({ &slot });
}

// Splits what is evaluated to find a place, without treating the place's content as read. For a[i]
// only i becomes pending. With call given, the entries are marked as belonging to one of its out
// arguments.
void StatementSplitter::split_place(NodePtr<Expression>& slot, const FunctionCall* call)
{
	Expression& expr = *slot;
	if(is_subscript(expr))
	{
		auto& binary = static_cast<BinaryExpression&>(expr);
		// The inner subscripts come first, so a[i][j] evaluates i before j.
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

// Arguments are split in order, then the call itself is treated as an effect on what is still
// pending. A root call stays in slot unless an inout argument was replaced by a temporary, which
// needs a store after the call.
void StatementSplitter::split_call(NodePtr<Expression>& slot, bool root)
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
				// The inout value is read at this point of the argument list. If a later argument
				// writes it, hold replaces the argument by a temporary and notes the store back.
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
	// Entries to keep are moved to the front of the call's range in their order. The others are
	// dropped because the call has received those values, so its own writes cannot change them.
	for(std::size_t i=mark; i<pending.size(); ++i)
		if(pending[i].place_of==&call)
			pending[kept++] = pending[i];
	pending.resize(kept);

	FunctionEffects::Effects own = get_own_effects(effects, call);
	if(own.side_effects())
	{
		// Covers values read before the call as well as the indices of its out arguments. For
		// f(a[i]) with an out parameter, i is held if f itself writes i.
		hold_for(own);
		if(!root || copy_backs.count(&call))
			lift(slot, &call);
	}
	pending.resize(mark);
}

// The place's indices are pending while the right side is split. In a[i] = f(), where f writes i,
// the old i goes to a temporary, then the result of f, and the store uses both temporaries.
void StatementSplitter::split_assignment(NodePtr<Expression>& slot, bool root)
{
	auto& assign = static_cast<Assignment&>(*slot);
	std::size_t mark = pending.size();
	split_place(assign.left, nullptr);
	bool compound = !is_token(assign.oper, "=");
	if(compound)
	{
		// A compound assignment reads its target before the right side runs. This entry makes hold
		// save that value if the right side changes it.
		Pending value;
		value.slot = &assign.left;
		value.compound = &assign;
		pending.push_back(value);
	}
	split_value(assign.right);
	pending.resize(mark);
	// Present only if hold saved the old value. For x += f() with f writing x, the temporary t
	// gets x before the call, and the assignment becomes x = t + r, r holding the result of f.
	auto held = held_compounds.find(&assign);
	if(held!=held_compounds.end())
	{
		// x op= y becomes x = held op y.
		std::string token = assign.oper->token;
		TypeDeclaration* type = assign.left->type;
		auto* binary = new BinaryExpression;
		binary->source = assign.source;
		binary->line = assign.line;
		// Dropping the last character gives the plain operator: += becomes + and <<= becomes <<.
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
		// Earlier operands that read the target must keep their old value. In a + (a = 3) the
		// first a is held, then the assignment is moved out into a second temporary.
		FunctionEffects::Effects written;
		add_write(written, assign.left.get());
		hold_for(written);
		lift(slot, nullptr);
	}
}

void StatementSplitter::split_increment(NodePtr<Expression>& slot, bool root)
{
	auto& unary = static_cast<UnaryExpression&>(*slot);
	std::size_t mark = pending.size();
	split_place(unary.expression, nullptr);
	pending.resize(mark);
	if(!root)
	{
		// The increment is a write at this point, so earlier reads of the variable are held first.
		// For i++ the temporary made by lift receives the old value, and later reads of i see the
		// new one.
		FunctionEffects::Effects written;
		add_write(written, unary.expression.get());
		hold_for(written);
		lift(slot, nullptr);
	}
}

// When the right side has effects, p && f() becomes a temporary t set to p, then a conditional on
// t that stores f() in t; || tests !t instead. The expression keeps only a reference to t.
void StatementSplitter::split_logical(NodePtr<Expression>& slot)
{
	auto& binary = static_cast<BinaryExpression&>(*slot);
	std::size_t mark = pending.size();
	split_value(binary.left);
	if(!effects.has_side_effects(*binary.right))
		return split_value(binary.right);

	// The right side runs only when the left does not decide the result.
	pending.resize(mark);
	// Must come before the conditional is built: a value held inside its body would be saved only
	// when the body runs. The left side needs no entry, as it goes straight into the temporary.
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
	// Replacing slot destroys the old binary expression, so nothing may use binary after this.
	slot = make_reference(*result, type);
}

// With effects in a branch, c ? f() : g() becomes a temporary without initialiser and a
// conditional whose two bodies store into it. Without effects, or with a value no local can hold,
// the ternary stays and its parts are split in place.
void StatementSplitter::split_ternary(NodePtr<Expression>& slot)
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
	// Which branch runs is not known, so earlier values are held against the effects of both
	// together.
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
		result->precision = PrecisionCollector(defaults).apply(ternary);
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

// Splits the expression into a body of its own, with an empty pending list. The caller has already
// held the outer values that the branch could change, and holding them here would put their
// temporaries where only this branch runs. The three saved members are restored so that splitting
// continues after the conditional.
void StatementSplitter::split_branch(NodePtr<Expression>& expr, Block& body, VariableDeclaration* result)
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
		// Read before the move, which leaves expr empty.
		TypeDeclaration* type = expr->type;
		array_copies.store(*result, type, std::move(expr), *pre);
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

// Has to be called before the operation is appended to the list, as the temporaries it makes must
// save the values from before the writes. Effects that only read need nothing held.
void StatementSplitter::hold_for(const FunctionEffects::Effects& running)
{
	if(running.writes.empty() && !running.opaque)
		return;
	// Entries are added as holding proceeds; index them.
	for(std::size_t i=0; i<pending.size(); ++i)
		if(pending[i].slot && *pending[i].slot && reads_changed(**pending[i].slot, running))
			hold(pending[i]);
}

bool StatementSplitter::reads_changed(Expression& expr, const FunctionEffects::Effects& running)
{
	VariableSet reads;
	collect_reads(effects, expr, reads);
	// An opaque effect may write any variable outside locals. Temporaries are added to locals, so
	// they are not held again on its account.
	for(Statement* r: reads)
		if(running.writes.count(r) || (running.opaque && !locals.count(r)))
			return true;
	return false;
}

// Saves the entry's value in a temporary at the current end of the list. A plain value is replaced
// by the temporary and its entry is cleared, so later effects skip it. Inout and compound entries
// also need their place for a later store, so they take the longer path below.
void StatementSplitter::hold(Pending& entry)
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
	// The value is initialised from a copy of the place, since the original is still needed for
	// the store.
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

// Moves an operation with effects to the list and leaves in slot what stands for its value:
// nothing for void, the place for an assignment copied in pieces, otherwise a temporary. The
// caller runs hold_for first.
void StatementSplitter::lift(NodePtr<Expression>& slot, const FunctionCall* call)
{
	if(is_void(slot->type))
	{
		auto* statement = new ExpressionStatement;
		statement->source = slot->source;
		statement->line = slot->line;
		statement->expression = std::move(slot);
		pre->push_back(NodePtr<Statement>(statement));
	}
	else if(auto* assign = dynamic_cast<Assignment*>(slot.get()); assign && array_copies.copies_in_pieces(*assign->left))
	{
		// A copy in pieces has no value of its own; its place holds it.
		store_pieces(*assign);
		slot = std::move(assign->left);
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
			// The stores back to inout places follow the call directly, so parts of the expression
			// evaluated later see the new values.
			for(NodePtr<Statement>& s: i->second)
				pre->push_back(std::move(s));
			copy_backs.erase(i);
		}
	}
}

// The list and scope set here stay current for later calls. No size can be given, so an array type
// needs an initialiser whose size find_array_size can tell.
VariableDeclaration* StatementSplitter::add_temporary(NodeList<Statement>& list, Block& b, TypeDeclaration* type, NodePtr<Expression> init)
{
	pre = &list;
	scope = &b;
	return add_temporary(type, std::move(init));
}

// Handles a statement that is itself a plain assignment of an array. On success the pieces have
// replaced the whole statement and slot is empty; on false nothing was changed.
bool StatementSplitter::split_copy(NodePtr<Expression>& slot, NodeList<Statement>& list, Block& b)
{
	auto* assign = dynamic_cast<Assignment*>(slot.get());
	if(!assign || !is_token(assign->oper, "=") || !array_copies.copies_in_pieces(*assign->left))
		return false;
	pre = &list;
	scope = &b;
	store_pieces(*assign);
	slot = nullptr;
	return true;
}

bool StatementSplitter::has_piece_copies(Expression& expr) const
{
	return PieceCopyFinder(array_copies).apply(expr);
}

bool StatementSplitter::initialises_in_pieces(const VariableDeclaration& var) const
{
	// A constant keeps its initialiser; a target without whole copies refuses it.
	return var.init_expression && !var.constant && array_copies.copies_in_pieces(var.type_declaration, var.array_size.get());
}

// Takes the initialiser away from the variable and appends the assignments to the list, which must
// place them after the declaration.
bool StatementSplitter::split_initialiser(VariableDeclaration& var, NodeList<Statement>& list)
{
	if(!initialises_in_pieces(var))
		return false;
	// The variable is not in scope in its initialiser, so no piece reads another.
	array_copies.initialise(var, var.type_declaration, std::move(var.init_expression), list);
	return true;
}

// The assignment repeats its place once per piece, so indices that are neither literals nor
// variables are evaluated once, into temporaries. The place itself stays in assign.left, as lift
// still uses it as the value.
void StatementSplitter::store_pieces(Assignment& assign)
{
	// Each piece finds the place again: an index that could read another piece is held.
	for_each_subscript(*assign.left, [&](BinaryExpression& subscript){
		Expression& index = *subscript.right;
		if(!dynamic_cast<Literal*>(&index) && !dynamic_cast<VariableReference*>(&index))
		{
			TypeDeclaration* index_type = index.type;
			VariableDeclaration* var = add_temporary(index_type, std::move(subscript.right));
			subscript.right = make_reference(*var, index_type);
		}
	});

	/* A plain place reads each piece where the same piece of the place is
	written, if at all; another value could read a piece already stored. */
	NodePtr<Expression>& value = assign.right;
	// With a ternary on the right, such as a = c ? a : b, the value reads a, so it is copied to a
	// temporary before the first piece is stored.
	if(!is_plain_place(*value) && holdable(*value))
	{
		FunctionEffects::Effects written;
		add_write(written, assign.left.get());
		if(reads_changed(*value, written))
		{
			TypeDeclaration* type = value->type;
			VariableDeclaration* var = add_temporary(type, std::move(value));
			value = make_reference(*var, type);
		}
	}
	array_copies.store_pieces(assign.left, std::move(value), *pre);
}

// Declares a variable in the current scope and list. Type, size and precision are taken from init
// before it is moved into the variable or into stores. An array needs a size from init or from
// array_size.
VariableDeclaration* StatementSplitter::add_temporary(TypeDeclaration* type, NodePtr<Expression> init, const Expression* array_size)
{
	auto* var = new VariableDeclaration;
	if(init)
	{
		var->source = init->source;
		var->line = init->line;
		if(has_precision(init->type))
			var->precision = PrecisionCollector(defaults).apply(*init);
	}
	if(BasicTypeDeclaration* array = as_array_type(type))
	{
		if(init)
			array_size = find_array_size(*init);
		// The element type is named here, since the array part is carried by array and array_size.
		var->type = strip_aliases(array->base_type)->name;
		var->array = true;
		var->array_size = NodePtr<Expression>(static_cast<Expression*>(array_size->clone()));
	}
	else if(type)
		var->type = strip_aliases(type)->name;
	var->name = names->get(temporary_base);
	scope->variables[var->name] = var;
	locals.insert(var);
	// The declaration goes into the list before it is initialised, because an initialiser split
	// into pieces appends assignments that must follow it.
	pre->push_back(NodePtr<Statement>(var));
	if(init)
		array_copies.initialise(*var, type, std::move(init), *pre);
	return var;
}

// Keeps a pointer to the stage's required version, so the stage has to outlive the use of this
// object.
void ArrayCopies::set_target(Stage& stage, const Features& features)
{
	// An array is copied whole where the target has array initialisers; the
	// output then needs their version.
	required_version = &stage.required_features.glsl_version;
	whole_array_version = (features.target_api==OPENGL_ES ? Version(3, 0) : Version(1, 20));
	whole_arrays = features.has_glsl_version(whole_array_version);
}

// Needs all three: an array somewhere in the type, a target without whole copies, and literal
// sizes throughout. A size that is not known gives false.
bool ArrayCopies::copies_in_pieces(TypeDeclaration* type, const Expression* size) const
{
	return holds_array(type) && !whole_arrays && piece_counts_known(type, size);
}

bool ArrayCopies::copies_in_pieces(const Expression& place) const
{
	return copies_in_pieces(place.type, find_array_size(place));
}

void ArrayCopies::require_whole_copies(TypeDeclaration* type)
{
	/* Without whole copies the target gets none: one whose pieces are not
	counted yet is split once the optimiser has counted them, or refused. */
	if(whole_arrays && required_version && holds_array(type) && *required_version<whole_array_version)
		*required_version = whole_array_version;
}

void ArrayCopies::initialise(VariableDeclaration& var, TypeDeclaration* type, NodePtr<Expression> value, NodeList<Statement>& list)
{
	// GLSL 1.10 and ES 1.00 have no array initialisers.
	if(copies_in_pieces(type, var.array_size.get()))
		store(var, type, std::move(value), list);
	else
	{
		require_whole_copies(type);
		var.init_expression = std::move(value);
	}
}

// Like initialise, but for a variable already declared, such as the result of a ternary that each
// branch sets.
void ArrayCopies::store(VariableDeclaration& var, TypeDeclaration* type, NodePtr<Expression> value, NodeList<Statement>& list)
{
	NodePtr<Expression> target = make_reference(var, type);
	if(copies_in_pieces(type, var.array_size.get()))
		add_piece_copies(target, value, var.array_size.get(), true, list);
	else
	{
		require_whole_copies(type);
		list.push_back(make_assignment(std::move(target), std::move(value)));
	}
}

void ArrayCopies::store_pieces(const NodePtr<Expression>& place, NodePtr<Expression> value, NodeList<Statement>& list)
{
	// A copy of the place has no links to its declarations.
	const Expression* size = find_array_size(*place);
	NodePtr<Expression> target = place;
	add_piece_copies(target, value, size, true, list);
}

// Recurses until a piece holds no array, then appends one assignment. For a struct with float a[2]
// and int b, x = y gives x.a[0] = y.a[0], x.a[1] = y.a[1] and x.b = y.b. The flag last is true
// only along the path to the final piece, which receives the original nodes.
void ArrayCopies::add_piece_copies(NodePtr<Expression>& target, NodePtr<Expression>& value, const Expression* size, bool last, NodeList<Statement>& list)
{
	TypeDeclaration* type = target->type;
	if(!holds_array(type))
		list.push_back(make_assignment(take_whole(target, last), take_whole(value, last)));
	else if(BasicTypeDeclaration* array = as_array_type(type))
	{
		// The caller has checked the sizes with copies_in_pieces; a count of 0 would append
		// nothing.
		std::int64_t count = get_piece_count(size);
		for(std::int64_t i=0; i<count; ++i)
		{
			bool last_piece = (last && i+1==count);
			NodePtr<Expression> target_piece = make_element(take_whole(target, last_piece), i, array->base_type);
			NodePtr<Expression> value_piece = make_element(take_whole(value, last_piece), i, array->base_type);
			add_piece_copies(target_piece, value_piece, nullptr, last_piece, list);
		}
	}
	else
	{
		StructDeclaration* strct = as_struct_type(strip_aliases(type));
		// Members are gathered first so that the loop below knows which is the last. The index
		// counts all statements in the struct's body, not only its variables.
		std::vector<std::pair<VariableDeclaration*, int>> members;
		int index = 0;
		for(const NodePtr<Statement>& s: strct->members.body)
		{
			if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()))
				members.emplace_back(member, index);
			++index;
		}
		for(std::size_t i=0; i<members.size(); ++i)
		{
			bool last_piece = (last && i+1==members.size());
			VariableDeclaration& member = *members[i].first;
			NodePtr<Expression> target_piece = make_member(take_whole(target, last_piece), member, members[i].second);
			NodePtr<Expression> value_piece = make_member(take_whole(value, last_piece), member, members[i].second);
			add_piece_copies(target_piece, value_piece, (member.array ? member.array_size.get() : nullptr), last_piece, list);
		}
	}
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor
