#include "gl/sl/transform/constant_id_assigner.h"
#include <algorithm>
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

std::uint32_t ConstantIdAssigner::hash32(const std::string& text)
{
	std::uint32_t hash = 2166136261U;
	for(unsigned char c: text)
	{
		hash ^= c;
		hash *= 16777619U;
	}
	return hash;
}

void ConstantIdAssigner::apply(Module& module, const Features& features)
{
	for(Stage& stage: module.stages)
		stage.content.visit(*this);

	// A range of 0 would divide by zero; treat it as one id.
	std::uint32_t range = std::max<std::uint32_t>(features.constant_id_range, 1);
	for(VariableDeclaration* var: auto_declarations)
	{
		std::uint32_t id;
		auto i = name_ids.find(var->name);
		if(i!=name_ids.end())
			id = i->second;
		else
		{
			id = hash32(var->name)%range;
			// Ends as long as fewer ids are taken than the range holds.
			for(std::uint32_t tries=0; (used_ids.count(id) && tries<range); ++tries)
				id = (id+1)%range;
		}

		for(Layout::Qualifier& q: var->layout->qualifiers)
			if(q.name=="constant_id")
			{
				q.value = static_cast<int>(id);
				break;
			}
		used_ids.insert(id);
		name_ids[var->name] = id;
	}
}

void ConstantIdAssigner::visit(VariableDeclaration& var)
{
	if(!var.layout)
		return;
	for(const Layout::Qualifier& q: var.layout->qualifiers)
		if(q.name=="constant_id")
		{
			if(!q.has_value)
				return;
			if(q.value==-1)
				auto_declarations.push_back(&var);
			else
			{
				name_ids[var.name] = static_cast<std::uint32_t>(q.value);
				used_ids.insert(static_cast<std::uint32_t>(q.value));
			}
			return;
		}
}

} // namespace SL
} // namespace GL
} // namespace Qor
