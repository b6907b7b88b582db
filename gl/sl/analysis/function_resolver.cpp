#include <typeinfo>
#include "core/format.h"
#include "core/string_utils.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/analysis/resolve.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** An argument type names its declared image type when it is a format-qualified one. */
const std::string& get_key_type_name(const TypeDeclaration& type)
{
	const auto* image = as_image_type(&type);
	return (image && image->base_image ? image->base_image->name : type.name);
}

bool accepts(const FunctionDeclaration& func, const FunctionCall& call)
{
	if(func.parameters.size()!=call.arguments.size())
		return false;
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		TypeDeclaration* arg = call.arguments[i]->type;
		TypeDeclaration* param = func.parameters[i]->type_declaration;
		if(arg==param)
			continue;
		auto* ba = as_basic_type(arg);
		auto* bp = as_basic_type(param);
		if(!ba || !bp || !can_convert_implicitly(*ba, *bp))
			return false;
	}
	return true;
}

}

bool FunctionResolver::apply(Stage& s, const FunctionScope* sc, const StatementSet* settled_set)
{
	stage = &s;
	index = &s.function_index;
	scope = sc;
	settled_statements = (sc ? settled_set : nullptr);
	changed = false;
	time = 0;
	next_in_sequence = 0;
	/* A stage whose declarations are those the last settled run met, in the
	same order, would be keyed to the same map: only the calls are linked. */
	full = !(index->valid && matches_index());
	complete = true;
	declarations_changed = false;
	emptied = false;
	changes = ResolveChanges();
	if(full)
		index->clear();
	s.content.visit(*this);
	update_function_map();
	/* The keys and links this run gave are those the next would find: only
	a declaration left out for want of its parameter types makes it key
	every declaration again. */
	if(full)
		index->valid = complete;
	return changed;
}

bool FunctionResolver::matches_index() const
{
	const std::vector<FunctionIndex::Stamped>& sequence = index->sequence;
	std::size_t k = 0;
	for(const NodePtr<Statement>& s: stage->content.body)
		if(typeid(*s)==typeid(FunctionDeclaration))
			if(k>=sequence.size() || sequence[k++].second!=s.get())
				return false;
	return k==sequence.size();
}

void FunctionResolver::update_function_map()
{
	if(!full)
	{
		for(const std::string& key: index->stale_keys)
		{
			FunctionIndex::Entry* entry = index->find_entry(key);
			if(entry && !entry->values.empty())
				stage->functions[key] = entry->values.back().second;
			else
				stage->functions.erase(key);
		}
		index->stale_keys.clear();
		return;
	}

	stage->functions.clear();
	for(const auto& kv: index->entries)
		if(!kv.second.values.empty())
			stage->functions.emplace_hint(stage->functions.end(), kv.first, kv.second.values.back().second);
}

void FunctionResolver::visit(FunctionDeclaration& func)
{
	if(full)
	{
		if(func.signature.empty())
		{
			std::string types;
			for(const auto& param: func.parameters)
			{
				if(!param->type_declaration)
				{
					complete = false;
					return;
				}
				append(types, ",", param->type_declaration->name);
			}
			func.signature = "("+types+")";
			changed = true;
			declarations_changed = true;
		}
		enter_declaration(func);
	}
	else
		time = index->sequence[next_in_sequence++].first;

	if(!scope || scope->count(&func))
	{
		current_body = &func.body;
		TraversingVisitor::visit(func);
		current_body = nullptr;
	}
}

void FunctionResolver::visit(Block& block)
{
	if(&block==&stage->content)
	{
		// Which statement each change was made in.
		enter(block);
		Block* saved = current_block;
		current_block = &block;
		for(NodePtr<Statement>& s: block.body)
		{
			bool was_changed = changed;
			bool was_declarations_changed = declarations_changed;
			changed = false;
			declarations_changed = false;
			s->visit(*this);
			if(changed)
				changes.add(*s, declarations_changed);
			changed |= was_changed;
			declarations_changed |= was_declarations_changed;
		}
		current_block = saved;
		return;
	}
	// A full run may link calls anew anywhere.
	if(full || !settled_statements || &block!=current_body)
	{
		TraversingVisitor::visit(block);
		return;
	}
	Block* saved = current_block;
	current_block = &block;
	for_each_unsettled(block, settled_statements, [this](auto i){ (*i)->visit(*this); });
	current_block = saved;
}

void FunctionResolver::enter_declaration(FunctionDeclaration& func)
{
	time = index->sequence.size()+1;
	index->sequence.emplace_back(time, &func);

	key_buffer.assign(func.name);
	key_buffer += func.signature;
	FunctionIndex::Entry& entry = index->get_entry(key_buffer);
	FunctionDeclaration* earlier = (entry.values.empty() ? nullptr : entry.values.back().second);

	if(func.definition==&func)
	{
		if(earlier && earlier->definition && earlier->definition!=&func)
		{
			if(!func.is_override)
				stage->diagnostics.emplace_back(Diagnostic::WARN, func.source, func.line,
					format("Overriding function '%s' without the override keyword is deprecated", key_buffer));
			if(!earlier->definition->is_virtual)
				stage->diagnostics.emplace_back(Diagnostic::WARN, func.source, func.line,
					format("Overriding function '%s' not declared as virtual is deprecated", key_buffer));
		}
		set_value(entry, func);
		for(const FunctionIndex::Stamped& other: entry.declarations)
		{
			if(other.second->definition!=&func)
			{
				changed = true;
				declarations_changed = true;
			}
			other.second->definition = &func;
			emptied |= !other.second->body.variables.empty();
			other.second->body.body.clear();
			other.second->body.variables.clear();
		}
	}
	else if(!earlier)
		set_value(entry, func);
	else if(func.definition!=earlier->definition)
	{
		func.definition = earlier->definition;
		changed = true;
		declarations_changed = true;
	}

	entry.declarations.emplace_back(time, &func);
}

void FunctionResolver::set_value(FunctionIndex::Entry& entry, FunctionDeclaration& func)
{
	if(entry.values.empty() || entry.values.back().second!=&func)
		entry.values.emplace_back(time, &func);
}

FunctionDeclaration* FunctionResolver::find_overload(const FunctionCall& call)
{
	// The key is built in place: calls are looked up on every pass.
	key_buffer.assign(call.name);
	key_buffer += '(';
	std::size_t prefix = key_buffer.size();
	for(const auto& arg: call.arguments)
	{
		if(!arg->type)
			return nullptr;
		const std::string& type_name = get_key_type_name(*arg->type);
		if(key_buffer.size()>prefix && !type_name.empty())
			key_buffer += ',';
		key_buffer += type_name;
	}
	key_buffer += ')';

	if(const FunctionIndex::Entry* entry = index->find_entry(key_buffer))
		if(FunctionDeclaration* func = entry->get_at(time))
			return func;

	key_buffer.resize(prefix);
	FunctionDeclaration* found = nullptr;
	for(auto i=index->entries.lower_bound(key_buffer); (i!=index->entries.end() && !i->first.compare(0, prefix, key_buffer)); ++i)
		if(FunctionDeclaration* func = i->second.get_at(time))
			if(accepts(*func, call))
			{
				if(found)
					return nullptr;
				found = func;
			}
	return found;
}

void FunctionResolver::visit(FunctionCall& call)
{
	FunctionDeclaration* decl = nullptr;
	if(stage->types.count(call.name))
	{
		// Counted as a change so that the expression pass types the constructor.
		if(!call.constructor)
			changed = true;
		call.constructor = true;
	}
	else
		decl = find_overload(call);

	if(decl!=call.declaration)
		changed = true;
	call.declaration = decl;
	TraversingVisitor::visit(call);
}

} // namespace SL
} // namespace GL
} // namespace Qor
