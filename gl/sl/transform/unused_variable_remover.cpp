#include "gl/sl/transform/unused_variable_remover.h"
#include <algorithm>
#include <cstring>
#include <typeinfo>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** The chain index of a subscript that is not known. */
const unsigned unknown_element_index = 63;

bool is_operator_token(const Operator* oper, const char* token)
{
	// The first character settles nearly every comparison.
	return oper && oper->token[0]==token[0] && !std::strcmp(oper->token, token);
}

bool starts_with(const std::string& s, const char* prefix)
{
	return !s.compare(0, std::strlen(prefix), prefix);
}

} // namespace

bool UnusedVariableRemover::apply(Stage& s)
{
	stage = &s;
	// No class derives from these, so comparing types is enough and far
	// cheaper than a cast on every statement.
	for(NodePtr<Statement>& st: s.content.body)
		if(typeid(*st)==typeid(VariableDeclaration))
			variables[st.get()].global = true;
	s.content.visit(*this);

	reach.for_each_definition([this](const Definition& def){
		if(!def.read && !kept_by_other_calls(def))
		{
			unused_nodes.insert(def.node);
			changed_functions.insert(def.function);
		}
	});
	mark_unused_variables(variables);
	mark_unused_variables(finished_locals);
	keep_side_effects();
	// What is deleted outside the bodies changes none of them.
	changed_functions.erase(nullptr);

	// Every node marked inside a body has marked its function as changed.
	NodeRemover().apply(s, unused_nodes, &changed_functions);
	return !unused_nodes.empty();
}

void UnusedVariableRemover::mark_unused_variables(const VariableMap& vars)
{
	for(const auto& entry: vars)
	{
		if(!entry.second.referenced)
		{
			unused_nodes.insert(entry.first);
			changed_functions.insert(entry.second.function);
		}
		else if(entry.second.output && entry.second.reach)
			for(const Definition* def: entry.second.reach->definitions)
				unused_nodes.erase(def->node);
	}
}

void UnusedVariableRemover::finish_locals()
{
	/* Moved as nodes, so pointers to their infos stay valid.  An out
	parameter is read when its own function ends, not by later bodies. */
	for(Statement* var: function_locals)
	{
		auto node = variables.extract(var);
		if(node.empty())
			continue;
		if(node.mapped().output)
			outputs.erase(std::find(outputs.begin(), outputs.end(), &node.mapped()));
		finished_locals.insert(std::move(node));
		reach.retire(var);
	}
	function_locals.clear();
}

void UnusedVariableRemover::keep_side_effects()
{
	// The set changes below.
	std::vector<Node*> nodes(unused_nodes.begin(), unused_nodes.end());
	for(Node* n: nodes)
	{
		bool keep = false;
		if(auto* statement = dynamic_cast<ExpressionStatement*>(n))
			keep = keep_statement_effects(*statement);
		else if(auto* var = dynamic_cast<VariableDeclaration*>(n))
			keep = keep_declaration_effects(*var);
		else if(auto* init = dynamic_cast<Expression*>(n))
			// An unread initial value of a variable still in use.
			keep = effects.has_side_effects(*init);
		if(keep)
			unused_nodes.erase(n);
	}
}

bool UnusedVariableRemover::keep_statement_effects(ExpressionStatement& statement)
{
	auto* assign = dynamic_cast<Assignment*>(statement.expression.get());
	if(!assign)
		return effects.has_side_effects(*statement.expression);
	// An effect in the target's subscripts is kept with the whole assignment.
	if(effects.has_side_effects(*assign->left))
		return true;
	if(!effects.has_side_effects(*assign->right))
		return false;
	NodePtr<Expression> value = std::move(assign->right);
	statement.expression = std::move(value);
	return true;
}

bool UnusedVariableRemover::keep_declaration_effects(VariableDeclaration& var)
{
	if(!var.init_expression || !effects.has_side_effects(*var.init_expression))
		return false;
	auto i = finished_locals.find(&var);
	Block* block = (i!=finished_locals.end() ? i->second.block : nullptr);
	if(!block)
		return true;
	auto j = std::find_if(block->body.begin(), block->body.end(), [&var](const NodePtr<Statement>& st){ return st.get()==&var; });
	// A loop's own declaration is not in its body: it stays.
	if(j==block->body.end())
		return true;
	auto* statement = new ExpressionStatement;
	statement->source = var.source;
	statement->line = var.line;
	statement->expression = std::move(var.init_expression);
	block->body.insert(j, NodePtr<Statement>(statement));
	return false;
}

bool UnusedVariableRemover::kept_by_other_calls(const Definition& info) const
{
	if(!info.function)
		return false;
	// Locals are no longer in the map when this is asked.
	auto i = variables.find(info.target.declaration);
	if(i==variables.end() || !i->second.user)
		return false;
	const VariableInfo& var = i->second;
	// Another function may run after this one and read the value.
	if(var.many_users || var.user!=info.function)
		return true;
	// A function other than main may be called again and read its own value.
	return info.function->name!="main" && var.read_in_function;
}

ReachingDefinitions::Variable& UnusedVariableRemover::get_reach(Statement* decl, VariableInfo& var)
{
	if(!var.reach)
		var.reach = &reach.get_variable(decl);
	return *var.reach;
}

void UnusedVariableRemover::read(const Assignment::Target& target)
{
	read(target, variables[target.declaration]);
}

void UnusedVariableRemover::read(const Assignment::Target& target, VariableInfo& var)
{
	var.referenced = true;
	if(!assignment_target)
		reach.read(get_reach(target.declaration, var), target);
}

void UnusedVariableRemover::read_outputs()
{
	/* In a loop, what an output gets after this point reaches here on the
	next round, so it needs its record even if nothing assigned it yet. */
	for(VariableInfo* var: outputs)
		if(var->reach || loop_depth)
			reach.read_all(get_reach(var->declaration, *var));
}

void UnusedVariableRemover::visit(VariableReference& ref)
{
	if(!ref.declaration)
	{
		if(composite)
			r_reference = Assignment::Target();
		return;
	}
	/* Looked up once for both uses: a reference in an access chain is read
	as part of the chain, under the same declaration. */
	VariableInfo& var = variables[ref.declaration];
	if(current_function && var.global)
	{
		if(!var.user)
			var.user = current_function;
		else if(var.user!=current_function)
			var.many_users = true;
		// Overwriting the whole variable does not read it.
		if(&ref!=plain_target)
			var.read_in_function = true;
	}
	if(composite)
		r_reference = Assignment::Target(ref.declaration);
	else
		read(Assignment::Target(ref.declaration), var);
}

void UnusedVariableRemover::visit_access(Expression& left, Assignment::Target::ChainType kind, unsigned index)
{
	bool outer = composite;
	if(!outer)
		r_reference = Assignment::Target();
	composite = true;
	left.visit(*this);
	composite = outer;
	r_reference.add_to_chain(kind, index);
	if(!outer && r_reference.declaration)
		read(r_reference);
}

void UnusedVariableRemover::visit(MemberAccess& access)
{
	visit_access(*access.left, Assignment::Target::MEMBER, access.index);
}

void UnusedVariableRemover::visit(Swizzle& swizzle)
{
	unsigned mask = 0;
	for(unsigned i=0; i<swizzle.count; ++i)
		mask |= 1u<<swizzle.components[i];
	visit_access(*swizzle.left, Assignment::Target::SWIZZLE, mask);
}

void UnusedVariableRemover::visit(UnaryExpression& unary)
{
	bool saved_composite = composite;
	bool saved_target = assignment_target;
	composite = false;
	assignment_target = false;
	visit(unary.expression);
	composite = saved_composite;
	assignment_target = saved_target;
}

void UnusedVariableRemover::visit(BinaryExpression& binary)
{
	bool saved_composite = composite;
	bool saved_target = assignment_target;
	if(is_operator_token(binary.oper, "["))
	{
		bool outer = composite;
		if(!outer)
			r_reference = Assignment::Target();
		composite = true;
		visit(binary.left);
		Assignment::Target chain = r_reference;

		composite = false;
		assignment_target = false;
		visit(binary.right);
		assignment_target = saved_target;
		composite = outer;

		r_reference = chain;
		r_reference.add_to_chain(Assignment::Target::ARRAY, unknown_element_index);
		if(!outer && r_reference.declaration)
			read(r_reference);
		return;
	}

	composite = false;
	assignment_target = false;
	TraversingVisitor::visit(binary);
	composite = saved_composite;
	assignment_target = saved_target;
}

void UnusedVariableRemover::visit(Assignment& assign)
{
	bool saved_composite = composite;
	bool saved_target = assignment_target;
	composite = false;
	assignment_target = is_operator_token(assign.oper, "=");
	const VariableReference* saved_plain = plain_target;
	Expression& left = *assign.left;
	plain_target = ((assignment_target && typeid(left)==typeid(VariableReference)) ? static_cast<VariableReference*>(&left) : nullptr);
	visit(assign.left);
	plain_target = saved_plain;
	assignment_target = false;
	visit(assign.right);
	composite = saved_composite;
	assignment_target = saved_target;
	r_assignment = &assign;
}

void UnusedVariableRemover::visit(TernaryExpression& ternary)
{
	bool saved_composite = composite;
	bool saved_target = assignment_target;
	composite = false;
	assignment_target = false;
	TraversingVisitor::visit(ternary);
	composite = saved_composite;
	assignment_target = saved_target;
}

void UnusedVariableRemover::visit(FunctionCall& call)
{
	bool saved_composite = composite;
	bool saved_target = assignment_target;
	composite = false;
	assignment_target = false;
	TraversingVisitor::visit(call);
	composite = saved_composite;
	assignment_target = saved_target;
	if(stage->type==Stage::GEOMETRY && call.name=="EmitVertex")
		read_outputs();
}

void UnusedVariableRemover::visit(ExpressionStatement& statement)
{
	r_assignment = nullptr;
	visit(statement.expression);
	/* Only the statement's own assignment surely runs; one inside an operand
	of "?:", "&&" or "||" may not, so the earlier value stays live. */
	if(r_assignment && r_assignment==statement.expression.get() && r_assignment->target.declaration)
	{
		Statement* decl = r_assignment->target.declaration;
		reach.define(get_reach(decl, variables[decl]), r_assignment->target, &statement, true);
	}
	if(!effects.has_side_effects(*statement.expression))
	{
		unused_nodes.insert(&statement);
		changed_functions.insert(current_function);
	}
}

void UnusedVariableRemover::visit(StructDeclaration& strct)
{
	bool saved = in_struct;
	in_struct = true;
	TraversingVisitor::visit(strct);
	in_struct = saved;
}

void UnusedVariableRemover::visit(VariableDeclaration& var)
{
	TraversingVisitor::visit(var);
	if(in_struct)
		return;

	if(current_function)
		function_locals.push_back(&var);
	VariableInfo& info = variables[&var];
	info.declaration = &var;
	info.function = current_function;
	info.block = current_block;
	bool was_output = info.output;
	if(var.interface.empty())
		// Most variables are plain locals.
		info.output = false;
	else if(in_parameters)
		// The caller reads what an out or inout parameter holds at the end.
		info.output = is_output_parameter(var);
	else if(var.interface=="out")
	{
		bool builtin = (starts_with(var.name, "gl_") || (var.block_declaration && starts_with(var.block_declaration->block_name, "gl_")));
		info.output = (stage->type==Stage::FRAGMENT || var.linked_declaration || builtin);
	}
	else
		// Buffers and shared variables are seen by other invocations.
		info.output = (var.interface=="buffer" || var.interface=="shared");
	if(info.output && var.linked_declaration)
		info.referenced = true;
	if(info.output && !was_output)
		outputs.push_back(&info);
	else if(!info.output && was_output)
		outputs.erase(std::find(outputs.begin(), outputs.end(), &info));

	if(var.init_expression)
		reach.initialize(get_reach(&var, info), var.init_expression.get());
}

void UnusedVariableRemover::visit(FunctionDeclaration& func)
{
	if(func.body.body.empty())
		return;

	reach.begin_function(func);
	current_function = &func;
	enter(func.body);
	Block* saved_block = current_block;
	current_block = &func.body;
	in_parameters = true;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	in_parameters = false;
	func.body.visit(*this);
	current_block = saved_block;
	read_outputs();
	current_function = nullptr;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		variables[p.get()].referenced = true;
	// What the body's locals hold at its end reaches nothing more.
	finish_locals();
	reach.end_function();
}

void UnusedVariableRemover::visit(Conditional& cond)
{
	visit(cond.condition);
	reach.begin_branch();
	cond.body.visit(*this);
	reach.else_branch();
	cond.else_body.visit(*this);
	reach.end_branch();
}

void UnusedVariableRemover::visit(Iteration& iter)
{
	reach.begin_loop();
	enter(iter.body);
	Block* saved_block = current_block;
	current_block = &iter.body;
	if(iter.init_statement)
		iter.init_statement->visit(*this);
	reach.begin_rounds();
	++loop_depth;
	if(iter.condition)
		visit(iter.condition);
	iter.body.visit(*this);
	reach.end_round();
	if(iter.loop_expression)
		visit(iter.loop_expression);
	--loop_depth;
	current_block = saved_block;
	reach.end_loop();
}

void UnusedVariableRemover::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	read_outputs();
}

void UnusedVariableRemover::visit(Jump& jump)
{
	if(jump.keyword=="break")
		reach.loop_break();
	else if(jump.keyword=="continue")
		reach.loop_continue();
}

} // namespace SL
} // namespace GL
} // namespace Qor
