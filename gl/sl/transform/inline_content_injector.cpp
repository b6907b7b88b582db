#include "gl/sl/transform/inline_content_injector.h"
#include <iterator>
#include <vector>
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/fresh_names.h"
#include "gl/sl/stage.h"
#include "gl/sl/transform/detail/statement_splitter.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

const std::string return_base = "_return";

} // namespace

std::string InlineContentInjector::apply(Stage& stage, FreshNames& fresh, Detail::ArrayCopies& copies, FunctionDeclaration& caller, Block& block, NodeList<Statement>::iterator position, FunctionCall& call, BodyRecord* record)
{
	source_func = call.declaration->definition;
	r_result = nullptr;
	names = &fresh;

	// A long body changes a few statements at a time between the copies.
	caller_names = (record && &block==&caller.body ? &record->get_names(caller) : nullptr);
	if(!caller_names)
	{
		/* The caller's block can be large; of its names only those the copy
		declares matter.  The result's name is chosen later, from a base name. */
		std::vector<const std::string*> declared;
		declared_names = &declared;
		pass = DECLARED;
		source_func->visit(*this);
		declared_initials.reset();
		declared_initials.set(static_cast<unsigned char>(return_base[0]));
		for(const std::string* n: declared)
			declared_initials.set(static_cast<unsigned char>((*n)[0]));
		pass = REFERENCED;
		block.visit(*this);
		declared_names = nullptr;
	}
	referenced_scope = &block;
	for(const auto& entry: stage.interface_blocks)
	{
		const VariableDeclaration* instance = entry.second;
		if(instance->name.find(' ')!=std::string::npos && instance->block_declaration)
			for(const auto& member: instance->block_declaration->members.variables)
				referenced_names.insert(member.first);
	}

	pass = INLINE;
	staging_block.parent = &block;
	staging_block.variables.clear();
	bound_names.clear();

	std::vector<VariableDeclaration*> params;
	// A copy is resolved later, so its type is the original's.
	std::vector<TypeDeclaration*> param_types;
	for(const NodePtr<VariableDeclaration>& p: source_func->parameters)
	{
		param_types.push_back(p->type_declaration);
		NodePtr<VariableDeclaration> copy = p;
		copy->interface.clear();
		// Arguments need not be constant expressions.
		copy->constant = false;
		pass = RENAME;
		copy->visit(*this);
		params.push_back(copy.get());
		staging_block.body.push_back(std::move(copy));
	}

	for(NodePtr<Statement>& s: source_func->body.body)
	{
		pass = INLINE;
		r_inlined_statement = nullptr;
		s->visit(*this);
		NodePtr<Statement> taken = (r_inlined_statement ? std::move(r_inlined_statement) : s);
		pass = RENAME;
		taken->visit(*this);
		staging_block.body.push_back(std::move(taken));
	}

	// The caller's own names that the copied code would hide change instead.
	referenced_names.clear();
	caller_names = nullptr;
	referenced_scope = nullptr;
	staging_block.variables.clear();
	bound_names.clear();
	pass = REFERENCED;
	staging_block.visit(*this);

	staging_block.parent = &stage.content;
	// Most callers keep their names, which their declarations alone show.
	pass = CHECK_CLASHES;
	r_clash = false;
	caller.visit(*this);
	if(r_clash)
	{
		staging_block.variables.clear();
		bound_names.clear();
		pass = RENAME;
		renaming_caller = true;
		caller.visit(*this);
		renaming_caller = false;
		if(record)
			record->renamed(caller);
	}

	// The parameters lead the copy, each followed by the pieces of its value.
	auto param = staging_block.body.begin();
	for(std::size_t i=0; (i<params.size() && i<call.arguments.size()); ++i)
	{
		auto next = std::next(param);
		NodeList<Statement> pieces;
		copies.initialise(*params[i], param_types[i], call.arguments[i], pieces);
		staging_block.body.splice(next, pieces);
		param = next;
	}
	// The result is given its value last, so the pieces follow the copy.
	if(r_result)
	{
		NodeList<Statement> pieces;
		copies.initialise(*r_result, source_func->return_type_declaration, std::move(r_result->init_expression), pieces);
		staging_block.body.splice(staging_block.body.end(), pieces);
	}

	// Copies of built-in code are code of the caller now, and are written out.
	for(NodePtr<Statement>& s: staging_block.body)
		if(s->source<0)
			s->source = 0;
	block.body.splice(position, staging_block.body);
	staging_block.variables.clear();
	bound_names.clear();

	std::set<Node*> dependencies = DependencyCollector().apply(*source_func);
	NodeReorderer().apply(stage, caller, dependencies);

	return (r_result ? r_result->name : std::string());
}

void InlineContentInjector::visit(NodePtr<Expression>& expr)
{
	// Expressions declare nothing.
	if(pass!=CHECK_CLASHES && pass!=DECLARED)
		TraversingVisitor::visit(expr);
}

void InlineContentInjector::visit(Block& block)
{
	std::size_t mark = bound_names.size();
	TraversingVisitor::visit(block);
	unbind_to(mark);
}

void InlineContentInjector::visit(Iteration& iter)
{
	// The init statement's variable lives until the loop ends.
	std::size_t mark = bound_names.size();
	TraversingVisitor::visit(iter);
	unbind_to(mark);
}

void InlineContentInjector::bind(const std::string& name, VariableDeclaration& var)
{
	auto i = staging_block.variables.find(name);
	bound_names.emplace_back(name, (i!=staging_block.variables.end() ? i->second : nullptr));
	staging_block.variables[name] = &var;
}

void InlineContentInjector::unbind_to(std::size_t mark)
{
	while(bound_names.size()>mark)
	{
		const auto& b = bound_names.back();
		if(b.second)
			staging_block.variables[b.first] = b.second;
		else
			staging_block.variables.erase(b.first);
		bound_names.pop_back();
	}
}

void InlineContentInjector::reference(const std::string& name)
{
	if(declared_names)
	{
		if(!declared_initials[static_cast<unsigned char>(name[0])])
			return;
		bool wanted = !name.compare(0, return_base.size(), return_base);
		for(auto i=declared_names->begin(); (!wanted && i!=declared_names->end()); ++i)
			wanted = (**i==name);
		if(!wanted)
			return;
	}
	referenced_names.insert(name);
}

void InlineContentInjector::visit(VariableReference& ref)
{
	if(pass==REFERENCED)
		reference(ref.name);
	else if(pass==RENAME)
	{
		auto i = staging_block.variables.find(ref.name);
		if(i!=staging_block.variables.end())
			ref.name = i->second->name;
	}
}

void InlineContentInjector::visit(FunctionCall& call)
{
	if(pass==REFERENCED)
		reference(call.name);
	TraversingVisitor::visit(call);
}

void InlineContentInjector::visit(VariableDeclaration& var)
{
	if(pass==DECLARED)
	{
		declared_names->push_back(&var.name);
		return;
	}
	if(pass==REFERENCED)
		reference(var.type);
	TraversingVisitor::visit(var);
	if(pass!=RENAME && pass!=CHECK_CLASHES)
		return;

	bool clash = (staging_block.variables.count(var.name) || is_referenced(var.name));
	bind(var.name, var);
	// A clash always renames, as the name is declared now.
	if(pass==CHECK_CLASHES)
		r_clash |= clash;
	else if(clash)
	{
		std::string new_name = names->get(var.name);
		bind(new_name, var);
		var.name = new_name;
	}
	else if(&var==r_result)
		names->hold(var.name);
}

bool InlineContentInjector::is_referenced(const std::string& name) const
{
	if(referenced_names.count(name) || (caller_names && caller_names->count(name)))
		return true;
	for(const Block* b=referenced_scope; b; b=b->parent)
		if(b->variables.count(name))
			return true;
	return false;
}

void InlineContentInjector::visit(Return& ret)
{
	TraversingVisitor::visit(ret);
	if(pass!=INLINE || !ret.expression)
		return;

	auto* decl = new VariableDeclaration;
	decl->source = (ret.source==-1 ? 0 : ret.source);
	decl->line = ret.line;
	decl->type = source_func->return_type;
	// Renamed like any copied variable where the name is in the way, which
	// spares gathering the stage's names for most copies.
	decl->name = return_base;
	decl->init_expression = ret.expression;
	r_inlined_statement = NodePtr<Statement>(decl);
	r_result = decl;
}

} // namespace SL
} // namespace GL
} // namespace Qor
