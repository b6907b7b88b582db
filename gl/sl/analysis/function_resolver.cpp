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

bool FunctionResolver::apply(Stage& s, const FunctionScope* sc)
{
	stage = &s;
	scope = sc;
	/* The map is rebuilt in place: the keys of the last pass keep their
	nodes, null until met again, and those not met are dropped at the end. */
	for(auto& kv: s.functions)
		kv.second = nullptr;
	changed = false;
	s.content.visit(*this);
	for(auto i=s.functions.begin(); i!=s.functions.end(); )
	{
		if(i->second)
			++i;
		else
			i = s.functions.erase(i);
	}
	return changed;
}

void FunctionResolver::visit(FunctionDeclaration& func)
{
	if(func.signature.empty())
	{
		std::string types;
		for(const auto& param: func.parameters)
		{
			if(!param->type_declaration)
				return;
			append(types, ",", param->type_declaration->name);
		}
		func.signature = format("(%s)", types);
		changed = true;
	}

	key_buffer.assign(func.name);
	key_buffer += func.signature;
	auto emplaced = stage->functions.try_emplace(key_buffer, nullptr);
	const std::string& key = emplaced.first->first;
	FunctionDeclaration*& entry = emplaced.first->second;
	FunctionDeclaration* earlier = entry;
	/* Most keys have one declaration: a list is only kept from the second
	one on, starting with the first, which the entry still holds then. */
	std::vector<FunctionDeclaration*>* listed = nullptr;
	if(earlier)
	{
		listed = &declarations[&entry];
		if(listed->empty() && earlier)
			listed->push_back(earlier);
	}

	if(func.definition==&func)
	{
		if(earlier && earlier->definition && earlier->definition!=&func)
		{
			if(!func.is_override)
				stage->diagnostics.emplace_back(Diagnostic::WARN, func.source, func.line,
					format("Overriding function '%s' without the override keyword is deprecated", key));
			if(!earlier->definition->is_virtual)
				stage->diagnostics.emplace_back(Diagnostic::WARN, func.source, func.line,
					format("Overriding function '%s' not declared as virtual is deprecated", key));
		}
		entry = &func;
		for(FunctionDeclaration* other: (listed ? *listed : no_declarations))
		{
			if(other->definition!=&func)
				changed = true;
			other->definition = &func;
			other->body.body.clear();
			other->body.variables.clear();
		}
	}
	else if(!earlier)
		entry = &func;
	else if(func.definition!=earlier->definition)
	{
		func.definition = earlier->definition;
		changed = true;
	}

	if(listed)
		listed->push_back(&func);
	if(!scope || scope->count(&func))
		TraversingVisitor::visit(func);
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

	auto i = stage->functions.find(key_buffer);
	if(i!=stage->functions.end() && i->second)
		return i->second;

	key_buffer.resize(prefix);
	FunctionDeclaration* found = nullptr;
	for(i=stage->functions.lower_bound(key_buffer); (i!=stage->functions.end() && !i->first.compare(0, prefix, key_buffer)); ++i)
		if(i->second && accepts(*i->second, call))
		{
			if(found)
				return nullptr;
			found = i->second;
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
