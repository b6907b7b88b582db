#include "gl/sl/transform/unused_variable_remover.h"
#include <algorithm>
#include <cstring>
#include <typeinfo>
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "gl/sl/transform/body_record.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool is_operator_token(const Operator* oper, const char* token)
{
	// The first character settles nearly every comparison.
	return oper && oper->token[0]==token[0] && !std::strcmp(oper->token, token);
}

} // namespace

bool UnusedVariableRemover::apply(Stage& s, BodyRecord* record)
{
	stage = &s;
	// No class derives from these, so comparing types is enough and far
	// cheaper than a cast on every statement.
	for(NodePtr<Statement>& st: s.content.body)
		if(typeid(*st)==typeid(VariableDeclaration))
			variables[st.get()].global = true;
	if(!record)
		own_flow = std::make_unique<DefinitionFlow>();
	DefinitionFlow& flow = (record ? record->definition_flow : *own_flow);
	flow.apply(s);
	s.content.visit(*this);

	for(const Written& d: definitions)
		if(const Definition* def = flow.get_definition(d.definition))
			if(!def->read && !kept_by_other_calls(*def))
			{
				unused_nodes.insert(d.removed);
				changed_functions.insert(def->function);
				changed_statements.insert(d.statement);
			}
	mark_unused_variables();
	keep_side_effects();
	// What is deleted outside the bodies changes none of them.
	changed_functions.erase(nullptr);

	// Every node marked inside a body has marked its function as changed.
	NodeRemover().apply(s, unused_nodes, &changed_functions);
	return !unused_nodes.empty() || kept_effects;
}

UnusedVariableRemover::VariableTable::Slot& UnusedVariableRemover::VariableTable::find_slot(const Statement* decl)
{
	// The top bits of the product are the best mixed.
	std::size_t mask = slots.size()-1;
	for(std::size_t i=static_cast<std::size_t>(pointer_hash(decl)>>shift); ; i=(i+1)&mask)
		if(slots[i].declaration==decl || !slots[i].declaration)
			return slots[i];
}

void UnusedVariableRemover::VariableTable::grow()
{
	--shift;
	slots.assign(std::size_t(1)<<(64-shift), Slot());
	for(std::size_t i=0; i<infos.size(); ++i)
		find_slot(infos[i].declaration) = { infos[i].declaration, static_cast<std::uint32_t>(i) };
}

UnusedVariableRemover::VariableInfo* UnusedVariableRemover::VariableTable::find(const Statement* decl)
{
	if(slots.empty())
		return nullptr;
	Slot& slot = find_slot(decl);
	return (slot.declaration ? &infos[slot.index] : nullptr);
}

UnusedVariableRemover::VariableInfo& UnusedVariableRemover::VariableTable::operator[](Statement* decl)
{
	if(slots.empty())
	{
		// Room for the variables of most stages at once.
		shift = 58;
		slots.resize(64);
		infos.reserve(32);
	}
	Slot& slot = find_slot(decl);
	if(slot.declaration)
		return infos[slot.index];
	slot = { decl, static_cast<std::uint32_t>(infos.size()) };
	infos.emplace_back();
	infos.back().declaration = decl;
	if(infos.size()*2>slots.size())
		grow();
	return infos.back();
}

void UnusedVariableRemover::mark_unused_variables()
{
	for(const VariableInfo& info: variables)
	{
		if(!info.referenced)
		{
			unused_nodes.insert(info.declaration);
			changed_functions.insert(info.function);
			changed_statements.insert(info.statement);
		}
	}
}

void UnusedVariableRemover::finish_locals()
{
	for(Statement* var: function_locals)
		if(VariableInfo* info = variables.find(var))
			info->finished = true;
	function_locals.clear();
}

void UnusedVariableRemover::keep_side_effects()
{
	// The set changes below.
	std::vector<Node*> nodes(unused_nodes.begin(), unused_nodes.end());
	for(Node* n: nodes)
	{
		// The set holds only these three kinds, and no class derives from
		// the first two: comparing types is enough.
		bool keep = false;
		if(typeid(*n)==typeid(ExpressionStatement))
			keep = keep_statement_effects(*static_cast<ExpressionStatement*>(n));
		else if(typeid(*n)==typeid(VariableDeclaration))
			keep = keep_declaration_effects(*static_cast<VariableDeclaration*>(n));
		else
			// An unread initial value of a variable still in use.
			keep = effects.has_side_effects(*static_cast<Expression*>(n));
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
	// Kept, but changed: the passes that skip unchanged bodies must know.
	kept_effects = true;
	return true;
}

bool UnusedVariableRemover::keep_declaration_effects(VariableDeclaration& var)
{
	if(!var.init_expression || !effects.has_side_effects(*var.init_expression))
		return false;
	const VariableInfo* info = variables.find(&var);
	Block* block = (info && info->finished ? info->block : nullptr);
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
	changed_statements.insert(statement);
	return false;
}

bool UnusedVariableRemover::kept_by_other_calls(const Definition& info) const
{
	if(!info.function)
		return false;
	// Locals are finished when this is asked.
	const VariableInfo* i = variables.find(info.target.declaration);
	if(!i || i->finished || !i->user)
		return false;
	const VariableInfo& var = *i;
	// Another function may run after this one and read the value.
	if(var.many_users || var.user!=info.function)
		return true;
	// A function other than main may be called again and read its own value.
	return info.function->name!="main" && var.read_in_function;
}

void UnusedVariableRemover::visit(VariableReference& ref)
{
	if(!ref.declaration)
		return;
	VariableInfo& var = variables[ref.declaration];
	var.referenced = true;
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
}

void UnusedVariableRemover::visit(Assignment& assign)
{
	const VariableReference* saved_plain = plain_target;
	Expression& left = *assign.left;
	plain_target = ((is_operator_token(assign.oper, "=") && typeid(left)==typeid(VariableReference)) ? static_cast<VariableReference*>(&left) : nullptr);
	visit(assign.left);
	plain_target = saved_plain;
	visit(assign.right);
	r_assignment = &assign;
}

void UnusedVariableRemover::visit(ExpressionStatement& statement)
{
	r_assignment = nullptr;
	visit(statement.expression);
	// The statement goes with its own assignment.
	if(r_assignment && r_assignment==statement.expression.get() && r_assignment->target.declaration)
		definitions.push_back({ &statement, r_assignment, current_statement });
	if(!effects.has_side_effects(*statement.expression))
	{
		unused_nodes.insert(&statement);
		changed_functions.insert(current_function);
		changed_statements.insert(current_statement);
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
	info.function = current_function;
	info.statement = current_statement;
	info.block = current_block;
	if(var.linked_declaration && DefinitionFlow::hands_back(var, *stage, in_parameters))
		info.referenced = true;
	if(var.init_expression)
		definitions.push_back({ var.init_expression.get(), &var, current_statement });
}

void UnusedVariableRemover::visit(FunctionDeclaration& func)
{
	if(func.body.body.empty())
		return;

	current_function = &func;
	enter(func.body);
	Block* saved_block = current_block;
	current_block = &func.body;
	in_parameters = true;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		p->visit(*this);
	in_parameters = false;
	for(NodePtr<Statement>& s: func.body.body)
	{
		current_statement = s.get();
		s->visit(*this);
	}
	current_statement = nullptr;
	current_block = saved_block;
	current_function = nullptr;
	for(NodePtr<VariableDeclaration>& p: func.parameters)
		variables[p.get()].referenced = true;
	// What the body's locals hold at its end reaches nothing more.
	finish_locals();
}

} // namespace SL
} // namespace GL
} // namespace Qor
