/*
 * Checks a module's uniforms for clashing locations and bindings, and for declarations of one name
 * that disagree. The stages are walked in turn with the same tables, so a uniform meets those of
 * earlier stages as well as its own. An accepted declaration becomes a Uniform record, which
 * check_uniform looks up by name, location and binding. The tables point into uniforms, so that
 * container must not move its elements as it grows.
 */
#include "core/format.h"
#include "gl/sl/analysis/detail/location_range.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void GlobalInterfaceValidator::apply(Module& module)
{
	for(Stage& s: module.stages)
	{
		stage = &s;
		s.content.visit(*this);
	}
}

void GlobalInterfaceValidator::visit(VariableDeclaration& var)
{
	TraversingVisitor::visit(var);
	if(var.interface!="uniform" || (!var.block_declaration && Detail::exceeds_location_limit(*stage, var)))
		return;

	uniforms.emplace_back();
	Uniform& u = uniforms.back();
	u.node = &var;
	u.type = var.type_declaration;
	u.name = (var.block_declaration ? var.block_declaration->block_name : var.name);
	if(const Layout* layout = var.layout.get())
	{
		if(!var.block_declaration)
		{
			// Minus one stands for no location, and check_uniform then skips the location table.
			u.location = get_layout_value(layout, "location", -1);
			LocationCounter counter;
			var.visit(counter);
			u.loc_count = (counter.count>0 ? counter.count : 0);
		}
		u.desc_set = get_layout_value(layout, "set", 0);
		u.bind_point = get_layout_value(layout, "binding", -1);
	}
	check_uniform(u);
}

void GlobalInterfaceValidator::check_uniform(const Uniform& u)
{
	// The table keeps the first declaration of a name, so a third one is compared with the first
	// and not with the second.
	auto i = used_names.find(u.name);
	if(i!=used_names.end())
		check_consistency(u, *i->second);
	else
		used_names.emplace(u.name, &u);

	if(u.location>=0)
	{
		// A free start claims the whole range: location 4 with a count of 3 enters 4, 5 and 6. A
		// start held by the same name is no overlap, as it is the same uniform declared again.
		auto j = used_locations.find(u.location);
		if(j!=used_locations.end())
		{
			if(j->second->name!=u.name)
			{
				error(*u.node, format("Overlapping location %d for '%s'", u.location, u.name));
				add_info(*j->second->node, format("Previously used here for '%s'", j->second->name));
			}
		}
		else
			for(unsigned k=0; k<u.loc_count; ++k)
				used_locations.emplace(u.location+k, &u);
	}

	if(u.bind_point>=0)
	{
		// Bindings are numbered per descriptor set: binding 2 of set 0 does not meet binding 2 of
		// set 1.
		std::map<unsigned, const Uniform*>& bindings = used_bindings[u.desc_set];
		auto j = bindings.find(u.bind_point);
		if(j==bindings.end())
			bindings.emplace(u.bind_point, &u);
		else if(j->second->name!=u.name)
		{
			error(*u.node, format("Overlapping binding %d for '%s'", u.bind_point, u.name));
			add_info(*j->second->node, format("Previously used here for '%s'", j->second->name));
		}
	}
}

void GlobalInterfaceValidator::check_consistency(const Uniform& u, const Uniform& previous)
{
	if(u.location>=0 && previous.location>=0 && u.location!=previous.location)
	{
		error(*u.node, format("Mismatched location %d for uniform '%s'", u.location, u.name));
		add_info(*previous.node, format("Previously declared here with location %d", previous.location));
	}
	// Unlike a location or binding, the set has no "not given" value here: a layout without one
	// means set 0, which conflicts with an explicit set 1.
	if(u.desc_set!=previous.desc_set)
	{
		error(*u.node, format("Mismatched descriptor set %d for uniform '%s'", u.desc_set, u.name));
		add_info(*previous.node, format("Previously declared here with descriptor set %d", previous.desc_set));
	}
	if(u.bind_point>=0 && previous.bind_point>=0 && u.bind_point!=previous.bind_point)
	{
		error(*u.node, format("Mismatched binding %d for uniform '%s'", u.bind_point, u.name));
		add_info(*previous.node, format("Previously declared here with binding %d", previous.bind_point));
	}
	if(u.type && previous.type && !TypeComparer().apply(*u.type, *previous.type))
	{
		bool is_struct = dynamic_cast<StructDeclaration*>(u.type);
		error(*u.node, format("Mismatched %s for uniform '%s'", (is_struct ? std::string("structure") : format("type '%s'", u.type->name)), u.name));
		std::string note = "Previously declared here";
		if(!dynamic_cast<StructDeclaration*>(previous.type))
			note += format(" with type '%s'", previous.type->name);
		add_info(*previous.node, note);
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
