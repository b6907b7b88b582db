#include <algorithm>
#include "core/format.h"
#include "core/string_utils.h"
#include "gl/sl/analysis/detail/scoped_value.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/builtins.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void ReferenceValidator::apply(Stage& s)
{
	stage = &s;
	s.content.visit(*this);
	// Inputs that only the compiler's own statements read, and outputs
	// without the input they copy to report.
	bool reported = !untyped_inputs.empty() || std::any_of(s.diagnostics.begin(), s.diagnostics.end(),
		[](const Diagnostic& d){ return d.severity==Diagnostic::ERR; });
	if(!reported)
		untyped_inputs.insert(untyped_inputs.end(), untyped_outputs.begin(), untyped_outputs.end());
	for(VariableDeclaration* var: untyped_inputs)
		error(*var, format("Use of undeclared type '%s'", var->type));
	check_reachable_definitions();
}

void ReferenceValidator::check_reachable_definitions()
{
	/* A stage is one shader object, so a function that can run needs its body
	here.  A call that only an unused function makes is no fault, as the
	function never runs and is left out of the output. */
	std::vector<FunctionDeclaration*> pending = { nullptr };
	std::set<FunctionDeclaration*> reached;
	auto i = stage->functions.find("main()");
	if(i!=stage->functions.end() && i->second && i->second->definition)
		pending.push_back(i->second->definition);
	while(!pending.empty())
	{
		FunctionDeclaration* func = pending.back();
		pending.pop_back();
		if(!reached.insert(func).second)
			continue;
		// Only a fragment has anything to discard; a shared helper is refused in the stage that calls it.
		if(stage->type!=Stage::FRAGMENT)
		{
			auto d = discards.find(func);
			if(d!=discards.end())
				for(Jump* jump: d->second)
					error(*jump, format("Discard not allowed in the %s stage", Stage::get_stage_name(stage->type)));
		}
		auto j = calls.find(func);
		if(j==calls.end())
			continue;
		for(FunctionCall* call: j->second)
		{
			FunctionDeclaration* callee = call->declaration->definition;
			if(callee)
				pending.push_back(callee);
			else
			{
				error(*call, format("Call to function '%s%s' which has no definition", call->name,
					call->declaration->signature));
				add_info(*call->declaration, "Declared here");
			}
		}
	}
}

void ReferenceValidator::visit(VariableReference& ref)
{
	VariableDeclaration* decl = ref.declaration;
	if(!decl)
		error(ref, format("Use of undeclared variable '%s'", ref.name));
	else if(stage->type!=Stage::VERTEX && is_stage_input(*decl) && ref.name.compare(0, 3, "gl_") &&
		!decl->linked_declaration)
	{
		if(decl->block_declaration)
			report_unlinked_block(ref, *decl);
		else
			error(ref, format("Use of unlinked input variable '%s'", ref.name));
	}
	if(decl && ref.source>0 && !untyped_inputs.empty())
	{
		auto i = std::find(untyped_inputs.begin(), untyped_inputs.end(), decl);
		if(i!=untyped_inputs.end())
		{
			untyped_inputs.erase(i);
			report_untyped_input(ref, *decl);
		}
	}
}

void ReferenceValidator::report_unlinked_block(Node& use, VariableDeclaration& var)
{
	if(!unlinked_blocks.insert(&var).second)
		return;
	Node& where = (var.source>0 ? static_cast<Node&>(var) : use);
	// Blocks link by their names: what the stage before writes shows which one was meant.
	const std::string& name = var.block_declaration->block_name;
	if(!stage->previous)
	{
		error(where, format("Input block '%s' is not written by a previous stage", name));
		return;
	}
	std::vector<std::string> written;
	for(const NodePtr<Statement>& s: stage->previous->content.body)
		if(const VariableDeclaration* out = dynamic_cast<const VariableDeclaration*>(s.get()))
			if(out->interface=="out" && out->block_declaration && out->block_declaration->block_name.compare(0, 3, "gl_") &&
				std::find(written.begin(), written.end(), out->block_declaration->block_name)==written.end())
				written.push_back(out->block_declaration->block_name);
	std::string writes = "no block";
	for(std::size_t i=0; i<written.size(); ++i)
		writes = (i==0 ? "'"+written[i]+"'" : writes+(i+1<written.size() ? ", '" : " and '")+written[i]+"'");
	error(where, format("Input block '%s' is not written by the %s stage, which writes %s",
		name, Stage::get_stage_name(stage->previous->type), writes));
}

bool ReferenceValidator::is_stage_input(const VariableDeclaration& decl) const
{
	// A parameter's "in" is its direction.
	return decl.interface=="in" && !is_parameter_of(current_function, decl);
}

void ReferenceValidator::visit(MemberAccess& access)
{
	if(access.left && access.left->type && !access.declaration)
		error(access, format("Use of undeclared member '%s'", access.member));
	TraversingVisitor::visit(access);
}

void ReferenceValidator::visit(FunctionCall& call)
{
	bool exists = false;
	if(!call.constructor && !call.declaration)
	{
		auto i = stage->functions.lower_bound(call.name);
		exists = (i!=stage->functions.end() && i->second && i->second->name==call.name);
		if(!exists)
			error(call, format("Call to undeclared function '%s'", call.name));
	}

	/* The resolvers find a function or a struct by its name alone, but a
	variable in scope hides every function and type of its name. */
	VariableDeclaration* hiding = nullptr;
	if(call.declaration || exists || call.constructor)
		hiding = find_local(call.name);
	if(hiding)
	{
		error(call, format("Call to %s '%s' which a variable hides", (call.constructor ? "constructor" : "function"), call.name));
		add_info(*hiding, "Variable declared here");
		exists = false;
	}

	if(!call.constructor && call.declaration && call.declaration->source!=-1)
		calls[current_function].push_back(&call);

	if((call.constructor && !call.type) || exists)
	{
		std::string types;
		bool all_typed = true;
		for(const auto& arg: call.arguments)
		{
			if(!arg->type)
			{
				all_typed = false;
				break;
			}
			append(types, ", ", arg->type->name);
		}
		if(all_typed)
			error(call, format("No matching %s found for '%s(%s)'", (call.constructor ? "constructor" : "overload"), call.name, types));
	}
	TraversingVisitor::visit(call);
}

void ReferenceValidator::visit(BasicTypeDeclaration& type)
{
	if(!type.base.empty() && !type.base_type)
		error(type, format("Use of undeclared type '%s'", type.base));
}

void ReferenceValidator::visit(ImageTypeDeclaration& type)
{
	if(!type.base.empty() && !type.base_type)
		error(type, format("Use of undeclared type '%s'", type.base));
}

void ReferenceValidator::visit(VariableDeclaration& var)
{
	if(!var.type_declaration)
		check_untyped(var);
	TraversingVisitor::visit(var);
	// Its scope begins after its initialiser.
	if(current_function)
		locals.push_back(&var);
}

void ReferenceValidator::check_untyped(VariableDeclaration& var)
{
	if(var.source!=0 || var.interface.empty() || !stage->previous)
		error(var, format("Use of undeclared type '%s'", var.type));
	/* Interface generation made it, at no line of the user's: an input is
	reported at the output it copies or where the user reads it, and an
	output copies an input of this stage, which is reported. */
	else if(var.interface=="in" && var.linked_declaration && var.linked_declaration->source>0)
		report_untyped_input(*var.linked_declaration, var);
	else if(var.interface=="in")
		untyped_inputs.push_back(&var);
	else
		untyped_outputs.push_back(&var);
}

void ReferenceValidator::report_untyped_input(Node& node, const VariableDeclaration& var)
{
	const char* name = Stage::get_stage_name(stage->type);
	const char* previous = Stage::get_stage_name(stage->previous->type);
	bool builtin = false;
	for(Stage::Type t: { stage->type, Stage::SHARED })
		if(const Stage* b = get_builtins(t))
			builtin |= b->types.count(var.type)>0;
	if(builtin)
		error(node, format("Internal error: the %s stage lacks the built-in type '%s' of this variable from the %s stage",
			name, var.type, previous));
	else
		error(node, format("Type '%s' is not declared in the %s stage, which takes this variable from the %s stage",
			var.type, name, previous));
}

void ReferenceValidator::visit(FunctionDeclaration& func)
{
	if(!func.return_type_declaration)
		error(func, format("Use of undeclared type '%s'", func.return_type));
	Detail::ScopedValue<FunctionDeclaration*> set_function(current_function, &func);
	TraversingVisitor::visit(func);
	locals.clear();
}

void ReferenceValidator::visit(Block& block)
{
	std::size_t outer = locals.size();
	TraversingVisitor::visit(block);
	locals.resize(outer);
}

void ReferenceValidator::visit(Iteration& iter)
{
	/* The body is a scope inside the loop's own: its locals hide nothing in
	the increment, which is visited after it. */
	std::size_t outer = locals.size();
	TraversingVisitor::visit(iter);
	locals.resize(outer);
}

void ReferenceValidator::visit(Jump& jump)
{
	if(jump.keyword=="discard")
		discards[current_function].push_back(&jump);
}

VariableDeclaration* ReferenceValidator::find_local(const std::string& name) const
{
	for(auto i=locals.rbegin(); i!=locals.rend(); ++i)
		if((*i)->name==name)
			return *i;
	return nullptr;
}

} // namespace SL
} // namespace GL
} // namespace Qor
