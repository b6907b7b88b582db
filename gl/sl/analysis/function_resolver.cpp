#include <algorithm>
#include "core/format.h"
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

/** Adds a type to a key being built, after the given start, as the
declarations' signatures list them. */
void append_key_type(std::string& key, std::size_t start, const std::string& type_name)
{
	if(key.size()>start && !type_name.empty())
		key += ',';
	key += type_name;
}

/** A declaration without statements whose parameters hold no expressions
has no call to link: most of a stage's declarations are prototypes of
built-in functions, walked on every run. */
bool holds_no_calls(const FunctionDeclaration& func)
{
	return func.body.body.empty() && std::none_of(func.parameters.begin(), func.parameters.end(),
		[](const NodePtr<VariableDeclaration>& p){ return p->layout || p->init_expression || p->array_size; });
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
	index->compact();
	full = !(index->valid && matches_index());
	complete = true;
	declarations_changed = false;
	emptied = false;
	changes = ResolveChanges();
	if(full)
	{
		index->clear();
		// Every declaration stands at the top level.
		index->reserve(s.content.body.size());
	}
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
	const std::vector<FunctionIndex::Sequenced>& sequence = index->sequence;
	std::size_t k = 0;
	for(const NodePtr<Statement>& s: stage->content.body)
	{
		// The next declaration of the sequence spares the type comparison.
		if(k<sequence.size() && sequence[k].declaration==s.get())
			++k;
		else if(leaf_cast<FunctionDeclaration>(s.get()))
			return false;
	}
	return k==sequence.size();
}

void FunctionResolver::update_function_map()
{
	if(!full)
	{
		for(unsigned place: index->stale_entries)
		{
			FunctionIndex::Entry& entry = index->entries[place];
			entry.stale = false;
			if(FunctionDeclaration* value = entry.get_value())
				stage->functions[entry.key] = value;
			else
				stage->functions.erase(entry.key);
		}
		index->stale_entries.clear();
		return;
	}

	stage->functions.clear();
	// The overloads of a name mostly stand together and in order.
	auto hint = stage->functions.end();
	for(const FunctionIndex::Entry& entry: index->entries)
		if(FunctionDeclaration* value = entry.get_value())
			hint = std::next(stage->functions.emplace_hint(hint, entry.key, value));
}

void FunctionResolver::visit(FunctionDeclaration& func)
{
	if(full)
	{
		if(func.signature.empty())
		{
			// Built in place, as a call's key is.
			key_buffer.assign(1, '(');
			for(const auto& param: func.parameters)
			{
				if(!param->type_declaration)
				{
					complete = false;
					return;
				}
				append_key_type(key_buffer, 1, param->type_declaration->name);
			}
			key_buffer += ')';
			func.signature = key_buffer;
			changed = true;
			declarations_changed = true;
		}
		enter_declaration(func);
	}
	else
		time = index->sequence[next_in_sequence++].time;

	if((!scope || scope->count(&func)) && !holds_no_calls(func))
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
		// A kept declaration outside the scope has nothing to link.
		const FunctionScope* skipped = (full ? nullptr : scope);
		const std::vector<FunctionIndex::Sequenced>& sequence = index->sequence;
		for(NodePtr<Statement>& s: block.body)
		{
			if(skipped && next_in_sequence<sequence.size())
			{
				FunctionDeclaration* next = sequence[next_in_sequence].declaration;
				if(next==s.get() && !skipped->count(next))
				{
					// What follows, a global's initialiser too, sees the map as of it.
					time = sequence[next_in_sequence++].time;
					continue;
				}
			}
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
	key_buffer.assign(func.name);
	key_buffer += func.signature;
	unsigned place = index->get_entry(key_buffer);
	index->sequence.push_back({ time, &func, place });
	FunctionIndex::Entry& entry = index->entries[place];
	FunctionDeclaration* earlier = entry.get_value();
	bool value = !earlier;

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
		value = true;
		for(const FunctionIndex::Stamped& other: entry.declarations)
		{
			if(other.declaration->definition!=&func)
			{
				changed = true;
				declarations_changed = true;
			}
			other.declaration->definition = &func;
			emptied |= !other.declaration->body.variables.empty();
			other.declaration->body.body.clear();
			other.declaration->body.variables.clear();
		}
	}
	else if(earlier && func.definition!=earlier->definition)
	{
		func.definition = earlier->definition;
		changed = true;
		declarations_changed = true;
	}

	entry.declarations.push_back({ time, value, &func });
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
		append_key_type(key_buffer, prefix, get_key_type_name(*arg->type));
	}
	key_buffer += ')';

	if(const FunctionIndex::Entry* entry = index->find_entry(key_buffer))
		if(FunctionDeclaration* func = entry->get_at(time))
			return func;

	// An ambiguous call links to nothing, so the order of the overloads does not matter.
	FunctionDeclaration* found = nullptr;
	for(const FunctionIndex::Entry* e=index->find_overloads(call.name); e; e=index->get_next_overload(*e))
		if(FunctionDeclaration* func = e->get_at(time))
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
