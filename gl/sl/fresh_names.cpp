#include "gl/sl/fresh_names.h"
#include "core/format.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

std::string FreshNames::get(const std::string& base)
{
	// The gl_ prefix belongs to built-ins; a made name never takes it.
	const std::string stem = make_name(base.compare(0, 3, "gl_") ? base : "_"+base);
	std::string candidate = stem;
	for(unsigned counter=1; is_taken(candidate); ++counter)
		candidate = make_name(stem+format("_%d", counter));
	stage.fresh_names.taken.insert(candidate);
	return candidate;
}

bool FreshNames::is_taken(const std::string& name)
{
	FreshNameSet& names = stage.fresh_names;
	if(!names.gathered)
		gather();
	return names.taken.count(name);
}

void FreshNames::hold(const std::string& name)
{
	FreshNameSet& names = stage.fresh_names;
	if(names.gathered)
		names.taken.insert(name);
}

void FreshNames::gather()
{
	FreshNameSet& names = stage.fresh_names;
	names.gathered = true;
	++names.gatherings;
	// Types the stage reaches from the built-in module are not in its content.
	for(const auto& kv: stage.types)
		names.taken.insert(kv.first);
	gather_declared_names(stage.content, names.taken);
}

} // namespace SL
} // namespace GL
} // namespace Qor
