/*
 * Gathers how the stages of a program use their images and turns that into readonly and writeonly
 * flags. The add functions only record, so every stage must have reported before apply runs, and
 * the recorded declarations must still exist then. Uses flow from parameters to the images passed
 * to them and are joined by name across stages; the flags then flow back from images to
 * parameters, and from definitions to prototypes.
 */
#include "gl/sl/transform/image_memory_qualifier.h"
#include <map>
#include <string>
#include "core/format.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void ImageMemoryQualifier::add_image(Stage& stage, VariableDeclaration& var)
{
	images.push_back({ &stage, &var });
}

void ImageMemoryQualifier::add_use(VariableDeclaration& var, unsigned use)
{
	uses[&var] |= use;
}

void ImageMemoryQualifier::add_argument(VariableDeclaration& parameter, VariableDeclaration& argument)
{
	arguments.emplace_back(&parameter, &argument);
}

void ImageMemoryQualifier::add_prototype(FunctionDeclaration& func)
{
	prototypes.push_back(&func);
}

bool ImageMemoryQualifier::needs_qualifier(const VariableDeclaration& var)
{
	// An array of images is judged by the image type at its base.
	const ImageTypeDeclaration* image = as_image_type(get_ultimate_base_type(var.type_declaration));
	if(!image || image->format.empty())
		return false;
	const std::string& f = image->format;
	return f!="r32f" && f!="r32i" && f!="r32ui";
}

void ImageMemoryQualifier::apply()
{
	if(images.empty())
		return;

	// What a helper does with its parameter it does with the image passed to it.
	for(bool changed=true; changed; )
	{
		// One pass may not be enough: if the pair (a, image) comes before (b, a), a store through
		// b reaches a in the first pass and the image in the second. Bits are only added, so the
		// loop ends.
		changed = false;
		for(const auto& a: arguments)
		{
			auto i = uses.find(a.first);
			if(i==uses.end())
				continue;
			// Read before the next line, which may insert into the map and so invalidate the
			// iterator.
			unsigned param_use = i->second;
			unsigned& use = uses[a.second];
			changed |= ((use|param_use)!=use);
			use |= param_use;
		}
	}

	// A compute stage is a program of its own.
	std::map<std::pair<bool, std::string>, unsigned> program_uses;
	for(const Image& i: images)
	{
		auto j = uses.find(i.var);
		if(j!=uses.end())
			program_uses[std::make_pair(i.stage->type==Stage::COMPUTE, i.var->name)] |= j->second;
	}

	for(const Image& i: images)
	{
		VariableDeclaration& var = *i.var;
		if(!needs_qualifier(var))
			continue;
		// An image without a recorded use gets zero here and becomes readonly.
		unsigned use = program_uses[std::make_pair(i.stage->type==Stage::COMPUTE, var.name)];
		if(use==(LOAD|STORE))
		{
			const ImageTypeDeclaration* image = as_image_type(get_ultimate_base_type(var.type_declaration));
			i.stage->diagnostics.push_back(Diagnostic(Diagnostic::ERR, var.source, var.line,
				format("Image '%s' of format %s is both loaded and stored, which GLSL ES allows only for r32f, r32i and r32ui",
				var.name, image->format)));
		}
		else if(use&STORE)
			var.writeonly = true;
		else
			var.readonly = true;
	}

	qualify_parameters();
}

void ImageMemoryQualifier::qualify_parameters()
{
	for(bool changed=true; changed; )
	{
		changed = false;
		for(const auto& a: arguments)
		{
			VariableDeclaration& param = *a.first;
			const VariableDeclaration& arg = *a.second;
			// Flags are only added, so a parameter passed both a readonly and a writeonly image
			// ends up with both.
			changed |= ((arg.readonly && !param.readonly) || (arg.writeonly && !param.writeonly));
			param.readonly |= arg.readonly;
			param.writeonly |= arg.writeonly;
		}
	}

	for(FunctionDeclaration* proto: prototypes)
	{
		// Each recorded prototype must have its definition by now.
		const FunctionDeclaration* def = proto->definition;
		for(std::size_t i=0; (i<proto->parameters.size() && i<def->parameters.size()); ++i)
		{
			proto->parameters[i]->readonly = def->parameters[i]->readonly;
			proto->parameters[i]->writeonly = def->parameters[i]->writeonly;
		}
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor
