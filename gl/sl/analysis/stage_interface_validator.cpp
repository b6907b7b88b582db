#include "core/format.h"
#include "gl/sl/analysis/detail/basic_type.h"
#include "gl/sl/analysis/detail/location_range.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

TypeDeclaration* get_vertex_type(TypeDeclaration& type)
{
	BasicTypeDeclaration* basic = Detail::basic(&type);
	return (basic && basic->kind==BasicTypeDeclaration::ARRAY && basic->base_type ? basic->base_type : &type);
}

/** The candidate of the stage that a passthrough there hands on as the output. */
const PotentialInterface* find_handed_on(const Stage& stage, const VariableDeclaration& output)
{
	for(const auto& kv: stage.potential_interfaces)
		if(kv.second.declaration==&output && kv.second.is_input)
			return &kv.second;
	return nullptr;
}

} // namespace

void StageInterfaceValidator::apply(Stage& s)
{
	stage = &s;
	s.content.visit(*this);
}

void StageInterfaceValidator::visit(VariableDeclaration& var)
{
	int location = get_layout_value(var.layout.get(), "location", -1);
	if(var.interface=="in" && var.linked_declaration)
		check_link(var, *var.linked_declaration, location);

	if(location<0 || var.interface.empty() || Detail::exceeds_location_limit(*stage, var))
	{
		TraversingVisitor::visit(var);
		return;
	}

	LocationCounter counter;
	counter.per_vertex = LocationCounter::is_per_vertex(*stage, var);
	var.visit(counter);
	std::map<unsigned, VariableDeclaration*>& used = used_locations[var.interface];
	for(int i=0; i<counter.count; ++i)
	{
		unsigned l = location+i;
		auto j = used.find(l);
		if(j==used.end())
			used.emplace(l, &var);
		else
		{
			error(var, format("Overlapping location %d for '%s %s'", l, var.interface, var.name));
			add_info(*j->second, format("Previously used here for '%s %s'", j->second->interface, j->second->name));
		}
	}
	TraversingVisitor::visit(var);
}

void StageInterfaceValidator::check_link(VariableDeclaration& var, VariableDeclaration& linked, int location)
{
	/* What a passthrough hands on has a declaration and a name of the
	compiler's; the user knows it by the output of a stage before it copies. */
	std::string name = var.name;
	VariableDeclaration* origin = &linked;
	const PotentialInterface* handed_on = (linked.source==0 && stage->previous ? find_handed_on(*stage->previous, linked) : nullptr);
	for(const PotentialInterface* p=(handed_on ? handed_on->previous : nullptr); p; p=p->previous)
		if(p->declaration && p->declaration->source>0 && p->declaration->interface=="out")
		{
			origin = p->declaration;
			if(!var.block_declaration)
				name = handed_on->name;
			break;
		}

	int linked_location = get_layout_value(linked.layout.get(), "location", -1);
	if(linked_location!=location)
	{
		error(var, format("Mismatched location %d for 'in %s'", location, name));
		add_info(*origin, format("Linked to 'out %s' with location %d", origin->name, linked_location));
	}

	TypeDeclaration* type = var.type_declaration;
	TypeDeclaration* linked_type = linked.type_declaration;
	if(type && linked_type)
	{
		// Per-vertex declarations are compared by what one vertex holds.
		if(LocationCounter::is_per_vertex(*stage, var))
			type = get_vertex_type(*type);
		if(stage->previous && LocationCounter::is_per_vertex(*stage->previous, linked))
			linked_type = get_vertex_type(*linked_type);
		if(!TypeComparer().apply(*type, *linked_type))
		{
			error(var, format("Mismatched type '%s' for 'in %s'", type->name, name));
			add_info(*origin, format("Linked to 'out %s' with type '%s'", origin->name, linked_type->name));
		}
	}

	/* A generated input is flat because its type is an integer; the source
	never asked for it, so the output need not say so.  An integer fragment
	input that is not flat is refused at its declaration. */
	bool refused = (stage->type==Stage::FRAGMENT && var.interpolation!="flat" && holds_integer(var.type_declaration));
	if(var.interpolation!=linked.interpolation && var.source!=0 && !refused)
	{
		error(var, format("Mismatched interpolation qualifier '%s' for 'in %s'", var.interpolation, name));
		add_info(*origin, format("Linked to 'out %s' qualified as '%s'", origin->name, linked.interpolation));
	}
	if(var.sampling!=linked.sampling)
	{
		error(var, format("Mismatched sampling qualifier '%s' for 'in %s'", var.sampling, name));
		add_info(*origin, format("Linked to 'out %s' qualified as '%s'", origin->name, linked.sampling));
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
