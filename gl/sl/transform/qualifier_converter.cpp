#include "gl/sl/transform/qualifier_converter.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

bool is_storage_image(const VariableDeclaration& var)
{
	const ImageTypeDeclaration* image = as_image_type(get_ultimate_base_type(var.type_declaration));
	return image && !image->sampled;
}

}

void QualifierConverter::apply()
{
	// Desktop GLSL reads and writes an image of any format without them.
	if(!is_es())
		images = nullptr;
	stage->content.visit(*this);
	/* The built-in array is sized even when nothing writes it; enabling a
	distance the stage doesn't write would leave clipping undefined. */
	if(!clip_distances_used)
		stage->n_clip_distances = 0;
}

void QualifierConverter::visit(VariableReference& ref)
{
	if(ref.name=="gl_ClipDistance")
		clip_distances_used = true;
}

void QualifierConverter::visit(MemberAccess& access)
{
	if(access.member=="gl_ClipDistance")
		clip_distances_used = true;
	TraversingVisitor::visit(access);
}

void QualifierConverter::visit(FunctionCall& call)
{
	TraversingVisitor::visit(call);
	if(!images || call.constructor || !call.declaration)
		return;
	FunctionDeclaration* def = (call.declaration->definition ? call.declaration->definition : call.declaration);
	if(def->source==-1)
	{
		unsigned use = (call.name=="imageLoad" ? static_cast<unsigned>(ImageMemoryQualifier::LOAD) :
			call.name=="imageStore" ? ImageMemoryQualifier::STORE : 0u);
		if(use && !call.arguments.empty())
			if(VariableDeclaration* image = get_root_variable(call.arguments.front().get()))
				images->add_use(*image, use);
		return;
	}
	for(std::size_t i=0; (i<call.arguments.size() && i<def->parameters.size()); ++i)
		if(is_storage_image(*def->parameters[i]))
			if(VariableDeclaration* image = get_root_variable(call.arguments[i].get()))
				images->add_argument(*def->parameters[i], *image);
}

void QualifierConverter::visit(FunctionDeclaration& func)
{
	if(images && func.source!=-1 && func.definition && func.definition!=&func)
		for(const NodePtr<VariableDeclaration>& p: func.parameters)
			if(is_storage_image(*p))
			{
				images->add_prototype(func);
				break;
			}
	TraversingVisitor::visit(func);
}

void QualifierConverter::visit(VariableDeclaration& var)
{
	if(images && var.interface=="uniform" && is_storage_image(var))
		images->add_image(*stage, var);
	if(var.layout)
		convert_layout(var);
	convert_sampling(var);
	record_clip_distances(var);
	TraversingVisitor::visit(var);
}

void QualifierConverter::convert_layout(VariableDeclaration& var)
{
	std::vector<Layout::Qualifier>& qualifiers = var.layout->qualifiers;
	for(auto i=qualifiers.begin(); i!=qualifiers.end(); )
	{
		bool keep = true;
		if(i->name=="location")
			keep = convert_location(var, *i);
		else if(i->name=="binding")
			keep = convert_binding(var, *i);
		i = (keep ? i+1 : qualifiers.erase(i));
	}

	if(qualifiers.empty())
		var.layout = nullptr;
	/* The layout syntax came with GLSL 1.40 and GLSL ES 3.00; an ES target
	must not be given a desktop version number. */
	else if(!check_version(Version(3, 0), Version(1, 40)))
		add_error(var, is_es() ? "Layout qualifiers require GLSL 3.00" : "Layout qualifiers require GLSL 1.40");
}

bool QualifierConverter::convert_location(VariableDeclaration& var, const Layout::Qualifier& q)
{
	/* A block's location places its members as loose inputs and outputs are
	placed.  One the target cannot take asks nothing of it. */
	if(var.block_declaration)
	{
		Features required = stage->required_features;
		if(supports_block_locations() && supports_varying_locations())
			return true;
		stage->required_features = required;
		return false;
	}

	bool vertex_input = (var.interface=="in" && stage->type==Stage::VERTEX);
	bool fragment_output = (var.interface=="out" && stage->type==Stage::FRAGMENT);
	if(vertex_input)
	{
		if(supports_attribute_locations())
			return true;
		stage->locations[var.name] = q.value;
		return false;
	}
	if(fragment_output)
	{
		if(supports_attribute_locations())
			return true;
		/* From GLSL 1.30 on, outputs are bound to colour numbers through the
		API without the extension; asking for it there only makes compilers
		that lack it refuse the shader. */
		if((!is_es() && check_version(Version(1, 30))) || check_extension(&Features::ext_gpu_shader4))
			stage->locations[var.name] = q.value;
		else if(q.value!=0)
			add_error(var, "EXT_gpu_shader4 required for multiple fragment shader outputs");
		return false;
	}
	if(var.interface=="in" || var.interface=="out")
		return supports_varying_locations();
	if(var.interface=="uniform")
		return supports_uniform_locations();
	return true;
}

bool QualifierConverter::convert_binding(VariableDeclaration& var, const Layout::Qualifier& q)
{
	if(supports_binding())
		return true;
	if(var.block_declaration)
		stage->uniform_block_bindings[var.block_declaration->block_name] = q.value;
	else if(as_image_type(get_ultimate_base_type(var.type_declaration)))
		stage->texture_bindings[var.name] = q.value;
	return false;
}

void QualifierConverter::convert_sampling(VariableDeclaration& var)
{
	if(var.sampling=="centroid" && !supports_centroid_sampling())
		var.sampling.clear();
	else if(var.sampling=="sample" && !supports_sample_sampling())
		var.sampling.clear();
}

void QualifierConverter::record_clip_distances(VariableDeclaration& var)
{
	if(var.name!="gl_ClipDistance")
		return;
	if(const Literal* size = dynamic_cast<const Literal*>(var.array_size.get()))
		stage->n_clip_distances = size->value.value<int>();
}

} // namespace SL
} // namespace GL
} // namespace Qor
