/*
 * Adapts one stage's tree to the precision rules of its target API. For OpenGL ES, block and
 * shared uniform members are first qualified directly; a walk over the tree then inserts default
 * statements ahead of the first use of a type, with have_default recording which types are
 * covered. For other APIs the same walk clears qualifiers and gathers precision statements for
 * removal. The recorded sets are not cleared between calls, so a converter object serves a single
 * stage.
 */
#include "gl/sl/transform/precision_converter.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void PrecisionConverter::apply(Stage& s)
{
	stage = &s;
	if(is_es() && stage->type==Stage::FRAGMENT)
		collect_earlier_uniforms();
	if(is_es())
		qualify_block_members();
	// The set is filled only for an OpenGL ES fragment stage, so being non-empty also stands for
	// that condition.
	if(!earlier_uniforms.empty())
		qualify_shared_uniforms();
	stage->content.visit(*this);
	// Removal waits until the walk is over, because erasing a statement while visit(Block&)
	// iterates over the list could invalidate its iterator.
	NodeRemover().apply(*stage, nodes_to_remove);
}

void PrecisionConverter::collect_earlier_uniforms()
{
	for(const Stage* s=stage->previous; s; s=s->previous)
		for(const NodePtr<Statement>& st: s->content.body)
			if(const VariableDeclaration* var = dynamic_cast<const VariableDeclaration*>(st.get()))
				if(var->interface=="uniform" && var->source>=0)
					earlier_uniforms.insert(var->name);
}

void PrecisionConverter::qualify_block_members()
{
	// Blocks whose name starts with "gl_" are skipped, as their members are declared by the
	// language and not by the user.
	for(const NodePtr<Statement>& st: stage->content.body)
		if(const VariableDeclaration* var = dynamic_cast<const VariableDeclaration*>(st.get()))
			if(var->block_declaration && (var->interface=="in" || var->interface=="out") &&
				var->block_declaration->block_name.compare(0, 3, "gl_"))
				qualify_members(var->block_declaration);
}

void PrecisionConverter::qualify_shared_uniforms()
{
	for(const NodePtr<Statement>& st: stage->content.body)
		if(const VariableDeclaration* var = dynamic_cast<const VariableDeclaration*>(st.get()))
			if(var->interface=="uniform" && earlier_uniforms.count(var->name))
				qualify_members(var->block_declaration ? var->block_declaration : var->type_declaration);
}

void PrecisionConverter::qualify_members(TypeDeclaration* type)
{
	StructDeclaration* strct = as_struct_type(get_ultimate_base_type(type));
	// The recursion ends at types that are not structs. A precision already written on a member is
	// kept, and a bool member gets none.
	if(!strct)
		return;
	for(const NodePtr<Statement>& s: strct->members.body)
		if(VariableDeclaration* member = dynamic_cast<VariableDeclaration*>(s.get()))
		{
			const BasicTypeDeclaration* basic = as_basic_type(get_ultimate_base_type(member->type_declaration));
			bool numeric = (basic && (basic->kind==BasicTypeDeclaration::INT || basic->kind==BasicTypeDeclaration::FLOAT));
			if(numeric && member->precision.empty())
				member->precision = "highp";
			qualify_members(member->type_declaration);
		}
}

bool PrecisionConverter::is_es() const
{
	return stage->required_features.target_api==OPENGL_ES;
}

void PrecisionConverter::visit(Block& block)
{
	bool top_level = (&block==&stage->content);
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		if(top_level)
		{
			/* Built-in declarations are never written out, so the types they
			use need no default precision. */
			if((*i)->source<0 && is_es())
				continue;
			// Nested blocks leave this position alone, so a type first used deep in a function
			// body gets its default before the whole function, at global scope.
			insert_point = i;
		}
		(*i)->visit(*this);
	}
}

void PrecisionConverter::visit(Precision& precision)
{
	if(is_es())
		have_default.insert(precision.type);
	else
		nodes_to_remove.insert(&precision);
}

void PrecisionConverter::visit(VariableDeclaration& var)
{
	if(!is_es())
	{
		// The qualifier is dropped even where the source wrote it.
		var.precision.clear();
		return;
	}

	std::string precision;
	std::string type_name = get_precision_type(var.type_declaration, precision);
	if(type_name.empty())
		return;
	/* A uniform shared with an earlier stage must have the same precision
	there and here, and those stages default to highp. */
	if(precision=="mediump" && var.precision.empty() && var.interface=="uniform" && earlier_uniforms.count(var.name))
		var.precision = "highp";
	add_default(type_name, precision);
}

void PrecisionConverter::visit(FunctionDeclaration& func)
{
	// A return type takes the default in force where the function is declared.
	if(is_es())
	{
		std::string precision;
		std::string type_name = get_precision_type(func.return_type_declaration, precision);
		if(!type_name.empty())
			add_default(type_name, precision);
	}
	TraversingVisitor::visit(func);
}

std::string PrecisionConverter::get_precision_type(TypeDeclaration* type, std::string& precision) const
{
	// This holds for numeric types; an image type found below replaces it.
	precision = (stage->type==Stage::FRAGMENT ? "mediump" : "highp");
	// Follows base types down to a scalar or image. An array of vec4 goes from array to vector to
	// float and yields "float", with "mediump" in a fragment stage. A struct, a bool or a null
	// type yields the empty string, and callers then add no default.
	while(type)
	{
		if(ImageTypeDeclaration* image = as_image_type(type))
		{
			/* A sampler's default is lowp; storage images have none, and reads
			of a 32-bit format are exact only in highp, one default for every format. */
			precision = (image->sampled ? "lowp" : "highp");
			return (image->base_image ? image->base_image->name : image->name);
		}
		BasicTypeDeclaration* basic = as_basic_type(type);
		if(!basic)
			break;
		if(basic->kind==BasicTypeDeclaration::INT || basic->kind==BasicTypeDeclaration::FLOAT)
			// Unsigned integers take the default of int; "uint" is no precision type.
			return (basic->kind==BasicTypeDeclaration::INT ? "int" : "float");
		if(basic->kind!=BasicTypeDeclaration::ALIAS && basic->kind!=BasicTypeDeclaration::VECTOR &&
			basic->kind!=BasicTypeDeclaration::MATRIX && basic->kind!=BasicTypeDeclaration::ARRAY)
			break;
		type = basic->base_type;
	}
	return std::string();
}

void PrecisionConverter::add_default(const std::string& type_name, const std::string& precision)
{
	// The first use decides: once a float has brought in its default, or the source has stated
	// one, later floats add nothing.
	if(have_default.count(type_name))
		return;
	NodePtr<Precision> statement(new Precision);
	statement->precision = precision;
	statement->type = type_name;
	stage->content.body.insert(insert_point, std::move(statement));
	have_default.insert(type_name);
}

} // namespace SL
} // namespace GL
} // namespace Qor
