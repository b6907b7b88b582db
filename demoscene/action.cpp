/*
 * Gives timeline actions empty default callbacks, so that each overrides only what it needs, and
 * gives their loaders access to the demo's things and resources.
 */
#include "demoscene/action.h"
#include "demoscene/demo.h"

namespace Qor {
namespace DemoScene {

Action::Loader::Loader(Action& action, Demo& d):
	DataFile::ObjectLoader<Action>(action),
	demo(d)
{ }

// Defined here because the header's get_thing template needs it where Demo is only
// forward-declared.
const Variant& Action::Loader::lookup_thing(const std::string& name) const
{
	return demo.lookup_thing(name);
}

DataFile::Collection& Action::Loader::get_resources() const
{
	return demo.get_resources();
}

void Action::start(float, float)
{ }

void Action::beat(int)
{ }

void Action::tick(float, float)
{ }

void Action::end(float)
{ }

} // namespace DemoScene
} // namespace Qor
