/*
 * Links type names in a stage to their declarations and creates the array and format-qualified
 * image types that variables imply. Top-level statements are visited in order, each type entering
 * the stage's map as it is met, so a name resolves only to what was registered before it.
 * Generated declarations are inserted into the tree ahead of their use and cached, which lets a
 * repeated run find the same nodes and report no change. Changes are recorded per top-level
 * statement.
 */
#include <string_view>
#include <typeinfo>
#include "core/format.h"
#include "gl/sl/analysis/resolve.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

bool TypeResolver::apply(Stage& s, const FunctionScope* sc, const StatementSet* settled)
{
	stage = &s;
	scope = sc;
	settled_statements = (sc ? settled : nullptr);
	changes = ResolveChanges();
	// A scoped run keeps the map of the earlier run, because the functions it visits still look
	// their types up there. A full run rebuilds it from the declarations.
	if(!scope)
		s.types.clear();
	type_insert_point = s.content.body.begin();
	block_member_insert_point = type_insert_point;
	changed = false;
	s.content.visit(*this);
	return changed;
}

namespace {

/** Whether a layout qualifier names a texel format: r, rg or rgba, then 8,
16, 8_snorm, 16_snorm, 16f or 32f.  Asked of every qualifier of every image
variable on every run, where a regular expression costs thousands of
instructions. */
bool is_texel_format(const std::string& name)
{
	std::string_view rest(name);
	// Longer prefixes have to come first: with "r" tried before "rgba", "rgba8" would leave "gba8"
	// and be refused. As it stands, "rg16f" leaves "16f" and passes, while "rgb8" leaves "b8" and
	// fails.
	for(std::string_view channels: { "rgba", "rg", "r" })
		if(rest.substr(0, channels.size())==channels)
		{
			rest.remove_prefix(channels.size());
			for(std::string_view bits: { "8", "16", "8_snorm", "16_snorm", "16f", "32f" })
				if(rest==bits)
					return true;
			return false;
		}
	return false;
}

}

// Looks the name up, then applies alias, texel format and array in that order, so an array is
// built on the qualified image. An unknown name leaves the link null. Apart from aliases the name
// is not rewritten, so the next run starts from the plain type again.
void TypeResolver::resolve_type(TypeDeclaration*& link, std::string& name, bool array, const Layout* layout)
{
	TypeDeclaration* type = nullptr;
	auto i = stage->types.find(name);
	if(i!=stage->types.end())
	{
		type = i->second;
		auto j = aliases.find(type);
		if(j!=aliases.end())
		{
			/* The declaration names the aliased type from now on: once nothing
			else names the alias, it is removed and its name resolves no more. */
			type = j->second;
			name = type->name;
		}
	}

	if(layout && type)
		if(auto* image = as_image_type(type))
			for(const Layout::Qualifier& q: layout->qualifiers)
				if(is_texel_format(q.name))
				{
					type = get_image_type(*image, q.name);
					break;
				}

	if(array && type)
		type = get_array_type(*type);

	if(link!=type)
	{
		changed = true;
		// Replacing an existing link is told apart from setting a first one; visit(Block&) passes
		// the difference on to changes.
		relinked |= (link!=nullptr);
	}
	link = type;
}

TypeDeclaration* TypeResolver::get_array_type(TypeDeclaration& element)
{
	// Arrays inside an interface block have extended alignment, so one element type can need two
	// array types.
	auto key = std::make_pair(&element, iface_block!=nullptr);
	auto i = array_types.find(key);
	if(i!=array_types.end())
		return i->second;

	auto* array = new BasicTypeDeclaration;
	array->source = -2;
	array->kind = BasicTypeDeclaration::ARRAY;
	array->name = element.name+"[]";
	// The next run looks the element up by this name, so it has to be the name the element is
	// registered under.
	array->base = element.name;
	array->base_type = &element;
	array->extended_alignment = key.second;
	stage->content.body.emplace(type_insert_point, array);
	array_types[key] = array;
	return array;
}

TypeDeclaration* TypeResolver::get_image_type(ImageTypeDeclaration& image, const std::string& fmt)
{
	if(fmt.empty())
		return &image;

	auto key = std::make_pair(static_cast<TypeDeclaration*>(&image), fmt);
	auto i = image_types.find(key);
	if(i!=image_types.end())
		return i->second;

	auto* qualified = new ImageTypeDeclaration;
	qualified->source = -2;
	qualified->line = image.line;
	qualified->name = format("%s_%s", image.name, fmt);
	qualified->dimensions = image.dimensions;
	qualified->array = image.array;
	qualified->sampled = image.sampled;
	qualified->shadow = image.shadow;
	qualified->multisample = image.multisample;
	qualified->base = image.base;
	qualified->base_type = image.base_type;
	qualified->format = fmt;
	// Together with the format this rebuilds the cache key when a later run visits the
	// declaration.
	qualified->base_image = &image;
	stage->content.body.emplace(type_insert_point, qualified);
	image_types[key] = qualified;
	return qualified;
}

void TypeResolver::visit(Block& block)
{
	bool top_level = (&block==&stage->content);
	bool body = (&block==current_body);
	// What changed before the body was in the function's head.
	if(body)
	{
		head_changed = changed;
		body_reached = true;
	}
	for_each_unsettled(block, (body ? settled_statements : nullptr), [&](Position i){
		if(top_level)
		{
			type_insert_point = i;
			head_changed = false;
			body_reached = false;
			relinked = false;
		}
		// The flag is cleared for each statement so that a change can be pinned on the one that
		// caused it, then merged back afterwards. It also means that a function's body sees only
		// the changes of its own head.
		bool was_changed = changed;
		changed = false;
		(*i)->visit(*this);
		if(changed)
		{
			/* A type link outside a body is read by the bodies, but for the
			first link of a new declaration: no body has yet read it. */
			if(top_level)
			{
				bool function = (typeid(**i)==typeid(FunctionDeclaration));
				changes.add(**i, (function ? head_changed || !body_reached : relinked));
			}
		}
		changed |= was_changed;
	});
}

void TypeResolver::visit(BasicTypeDeclaration& type)
{
	resolve_type(type.base_type, type.base, false, nullptr);

	auto* base = as_basic_type(type.base_type);
	if(type.kind==BasicTypeDeclaration::VECTOR && base && base->kind==BasicTypeDeclaration::VECTOR)
	{
		type.kind = BasicTypeDeclaration::MATRIX;
		// The low 16 bits keep this declaration's own count and the high 16 bits take the base
		// vector's: 4 vectors of size 3 give 4 | 3<<16 = 196612. The kind is MATRIX from then on,
		// so a repeated run does not combine the sizes again.
		type.size |= base->size<<16;
	}
	else if(type.kind==BasicTypeDeclaration::ALIAS && type.base_type)
		aliases[&type] = type.base_type;
	else if(type.kind==BasicTypeDeclaration::ARRAY && type.base_type)
		array_types[std::make_pair(type.base_type, type.extended_alignment)] = &type;

	// The first declaration of a name wins; later ones leave the entry as it is.
	stage->types.try_emplace(type.name, &type);
}

void TypeResolver::visit(ImageTypeDeclaration& type)
{
	resolve_type(type.base_type, type.base, false, nullptr);
	if(!type.format.empty() && type.base_image)
		image_types[std::make_pair(static_cast<TypeDeclaration*>(type.base_image), type.format)] = &type;
	stage->types.try_emplace(type.name, &type);
}

void TypeResolver::visit(StructDeclaration& strct)
{
	stage->types.try_emplace(strct.name, &strct);
	if(!strct.block_name.empty())
		block_member_insert_point = type_insert_point;
	else
	{
		VariableDeclaration* saved = iface_block;
		iface_block = strct.block_declaration;
		strct.members.visit(*this);
		iface_block = saved;
	}
}

void TypeResolver::visit(VariableDeclaration& var)
{
	resolve_type(var.type_declaration, var.type, var.array, var.layout.get());

	// Cleared first, so that a variable whose type is no longer a block keeps no stale link.
	var.block_declaration = nullptr;
	auto* strct = as_struct_type(get_ultimate_base_type(var.type_declaration));
	if(strct && !strct->block_name.empty())
	{
		var.block_declaration = strct;
		strct->block_declaration = &var;
		strct->extended_alignment = true;

		Position saved_point = type_insert_point;
		VariableDeclaration* saved_block = iface_block;
		// Inserting at the variable would put the members' generated types after the struct that
		// uses them.
		type_insert_point = block_member_insert_point;
		iface_block = &var;
		strct->members.visit(*this);
		type_insert_point = saved_point;
		iface_block = saved_block;
	}

	if(iface_block && iface_block!=&var)
	{
		// A qualifier that merely repeats the block's is dropped; a differing one stays.
		if(var.interface==iface_block->interface)
			var.interface.clear();
		if(auto* member_struct = as_struct_type(var.type_declaration))
			member_struct->extended_alignment = true;
	}
}

void TypeResolver::visit(FunctionDeclaration& func)
{
	// Outside the scope, the return type's link stays as the map it came from.
	if(scope && !scope->count(&func))
		return;
	resolve_type(func.return_type_declaration, func.return_type, false, nullptr);
	// Lets visit(Block&) tell the function's body from the blocks nested in it.
	current_body = &func.body;
	TraversingVisitor::visit(func);
	current_body = nullptr;
}

} // namespace SL
} // namespace GL
} // namespace Qor
