/*
 * Deletes the statements of a stage's function bodies that control cannot get to. One flag follows
 * control through a body: jumps clear it, while branches, loops and the end of a function restore
 * it. Statements met while it is clear are collected in a set and deleted together after the walk.
 * A function returning a value keeps one return even if unreachable, freed from reading deleted
 * variables. With a record, functions already marked clean are skipped.
 */
#include "gl/sl/transform/unreachable_code_remover.h"
#include <typeinfo>
#include <vector>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/analysis/reflect.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The variables an expression reads that the pass is deleting. */
class DeletedReadFinder: private TraversingVisitor
{
private:
	const NodeSet& deleted;

public:
	std::vector<VariableDeclaration*> reads;

	explicit DeletedReadFinder(const NodeSet& d): deleted(d) { }

	void apply(Expression& expr) { expr.visit(*this); }

private:
	void visit(VariableReference& ref) override
	{
		if(ref.declaration && deleted.count(ref.declaration))
			reads.push_back(ref.declaration);
	}
};

NodePtr<Expression> make_scalar_zero(BasicTypeDeclaration& type)
{
	NodePtr<Literal> literal(new Literal);
	if(type.kind==BasicTypeDeclaration::BOOL)
	{
		literal->token = "false";
		literal->value = false;
	}
	else if(type.kind==BasicTypeDeclaration::INT && type.size==32)
	{
		literal->token = (type.sign ? "0" : "0u");
		literal->value = (type.sign ? Variant(0) : Variant(0u));
	}
	else if(type.kind==BasicTypeDeclaration::FLOAT && type.size==32)
	{
		literal->token = "0.0";
		literal->value = 0.0f;
	}
	else
		return nullptr;
	literal->type = &type;
	return NodePtr<Expression>(std::move(literal));
}

/** A constant of the type that reads nothing, typed as the resolvers would;
null for a type that has none in the language, such as an array or a struct
holding one. */
NodePtr<Expression> make_zero(TypeDeclaration* type)
{
	std::vector<NodePtr<Expression>> arguments;
	if(BasicTypeDeclaration* basic = as_basic_type(type))
	{
		if(!is_vector_or_matrix(*basic))
			return make_scalar_zero(*basic);
		BasicTypeDeclaration* element = get_element_type(*basic);
		// One scalar is enough: vec3(0.0) sets each component, and mat3(0.0) is zero off the
		// diagonal too.
		arguments.push_back(element ? make_scalar_zero(*element) : nullptr);
	}
	else if(StructDeclaration* strct = as_struct_type(type))
	{
		if(!strct->block_name.empty())
			return nullptr;
		for(const NodePtr<Statement>& s: strct->members.body)
			if(auto* member = dynamic_cast<VariableDeclaration*>(s.get()))
				arguments.push_back(member->array ? nullptr : make_zero(member->type_declaration));
	}
	if(arguments.empty())
		return nullptr;

	NodePtr<FunctionCall> call(new FunctionCall);
	call->oper = &Operator::get_operator("(", Operator::POSTFIX);
	call->name = type->name;
	call->constructor = true;
	call->type = type;
	for(NodePtr<Expression>& a: arguments)
	{
		// One member without a zero spoils the whole constructor, as GLSL wants an argument for
		// each member.
		if(!a)
			return nullptr;
		call->arguments.push_back(std::move(a));
	}
	return NodePtr<Expression>(std::move(call));
}

} // namespace

bool UnreachableCodeRemover::apply(Stage& stage, BodyRecord* r)
{
	record = r;
	// Only bodies hold jumps.  No class derives from function declarations,
	// so comparing types is enough.
	for(NodePtr<Statement>& st: stage.content.body)
		if(typeid(*st)==typeid(FunctionDeclaration))
			visit(static_cast<FunctionDeclaration&>(*st));
	// Deletion waits until here because the walk iterates over the same bodies, and keep_return
	// may still take a declaration back out of the set.
	NodeRemover().apply(stage, nodes_to_remove);
	return !nodes_to_remove.empty() || any_kept_changed;
}

void UnreachableCodeRemover::visit(Block& block)
{
	if(&block!=current_block)
		enter(block);
	Block* saved = current_block;
	current_block = &block;
	for(NodePtr<Statement>& s: block.body)
	{
		if(reachable)
			s->visit(*this);
		else if(needs_return && dynamic_cast<Return*>(s.get()))
		{
			// GLSL refuses a function that returns a value without a return.
			keep_return(static_cast<Return&>(*s));
			needs_return = false;
		}
		else
			nodes_to_remove.insert(s.get());
	}
	current_block = saved;
}

void UnreachableCodeRemover::visit(Conditional& cond)
{
	cond.body.visit(*this);
	bool after_body = reachable;
	// The else branch starts reachable whatever the body did. An empty one leaves the flag set, so
	// code after a lone "if" stays.
	reachable = true;
	cond.else_body.visit(*this);
	reachable = (after_body || reachable);
}

void UnreachableCodeRemover::visit(Iteration& iter)
{
	TraversingVisitor::visit(iter);
	// The loop may run zero times, so a jump in its body says nothing about what follows.
	reachable = true;
}

void UnreachableCodeRemover::visit(FunctionDeclaration& func)
{
	bool bare = is_bare_prototype(func);
	if(!bare && record && record->is_clean(BodyRecord::UNREACHABLE_CODE, func))
		record->count_reuse();
	else if(!bare)
	{
		// The set is shared by the stage's functions, so only its growth shows a removal in this
		// one.
		std::size_t removed_before = nodes_to_remove.size();
		needs_return = (func.return_type!="void");
		current_function = &func;
		kept_changed = false;
		TraversingVisitor::visit(func);
		needs_return = false;
		current_function = nullptr;
		any_kept_changed |= kept_changed;
		if(record && (kept_changed || nodes_to_remove.size()!=removed_before))
			record->changed(&func);
		else if(record)
			record->set_clean(BodyRecord::UNREACHABLE_CODE, func);
	}
	// A body ending in a return leaves the flag clear, which would condemn the next function's
	// statements.
	reachable = true;
}

void UnreachableCodeRemover::visit(Return&)
{
	reachable = false;
	needs_return = false;
}

void UnreachableCodeRemover::keep_return(Return& ret)
{
	if(!ret.expression)
		return;
	DeletedReadFinder finder(nodes_to_remove);
	finder.apply(*ret.expression);
	if(finder.reads.empty())
		return;
	// The return never runs, so only the type of its value matters. After a jump, "float x = 1.0;
	// return x;" becomes "return 0.0;".
	if(NodePtr<Expression> zero = make_zero(current_function->return_type_declaration))
	{
		zero->source = ret.source;
		zero->line = ret.line;
		ret.expression = std::move(zero);
		kept_changed = true;
		return;
	}
	// What the variables' values read may be deleted too.
	for(VariableDeclaration* var: finder.reads)
	{
		// With no constant to return, as for an array, the declaration itself has to survive.
		nodes_to_remove.erase(var);
		if(var->init_expression || var->constant)
			kept_changed = true;
		var->init_expression = nullptr;
		// GLSL demands an initialiser for a const variable, so the qualifier must go with it.
		var->constant = false;
	}
}

void UnreachableCodeRemover::visit(Jump&)
{
	reachable = false;
}

} // namespace SL
} // namespace GL
} // namespace Qor
