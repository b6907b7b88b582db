/*
 * Keeps the sorted set of tags for which an effect adds its own work, and the loading side that
 * fills it. Loaded tags gather in the template in file order; apply_enabled_methods then passes
 * them through enable_for_method, which sorts them and drops repeats. The registry maps keywords
 * to the concrete templates.
 */
#include "gl/sequence/effect.h"
#include <algorithm>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/error.h"
#include "gl/sequence/environment_map.h"
#include "gl/sequence/shadow_map.h"
#include "gl/sequence/sky.h"

using namespace std;

namespace Qor {
namespace GL {

// A single empty tag is already in order, so the binary searches below hold from the start.
Effect::Effect(Renderable& r):
	renderable(r),
	enabled_methods(1, Tag())
{ }

void Effect::enable_for_method(Tag tag)
{
	// lower_bound finds the place where the tag is or belongs; inserting there keeps the order
	// that is_enabled_for_method relies on.
	auto i = lower_bound(enabled_methods.begin(), enabled_methods.end(), tag);
	if(i==enabled_methods.end() || *i!=tag)
		enabled_methods.insert(i, tag);
}

void Effect::disable_for_method(Tag tag)
{
	auto i = lower_bound(enabled_methods.begin(), enabled_methods.end(), tag);
	if(i!=enabled_methods.end() && *i==tag)
		enabled_methods.erase(i);
}

bool Effect::is_enabled_for_method(Tag tag) const
{
	return binary_search(enabled_methods.begin(), enabled_methods.end(), tag);
}


Effect::Template::Loader::Loader(Template& t, DataFile::Collection& c):
	CollectionObjectLoader<Template>(t, c)
{
	// Each loader has its own table, which the loaders of concrete templates extend.
	add("content", &Template::content);
	add("enable_for_method", &Loader::enable_for_method);
}

void Effect::Template::Loader::enable_for_method(const string& name)
{
	obj.enabled_methods.push_back(Tag(name));
}

Effect::Template::Registry& Effect::Template::get_registry()
{
	static Registry registry;
	static bool builtins = false;
	// The first call adds the built-in types; the flag keeps later calls from adding them again.
	if(!builtins)
	{
		registry.add_type<EnvironmentMap::Template>("environment_map");
		registry.add_type<ShadowMap::Template>("shadow_map");
		registry.add_type<Sky::Template>("sky");
		builtins = true;
	}
	return registry;
}

void Effect::Template::apply_enabled_methods(Effect& effect) const
{
	// These come on top of the empty tag that the constructor enabled; a template has no way to
	// take that one away.
	for(Tag t: enabled_methods)
		effect.enable_for_method(t);
}

Renderable& Effect::Template::get_content(const map<string, Renderable*>& slots, const char* caller) const
{
	auto i = slots.find(content);
	if(i==slots.end())
		throw key_error(content);
	if(!i->second)
		throw invalid_operation(caller);
	return *i->second;
}

} // namespace GL
} // namespace Qor
