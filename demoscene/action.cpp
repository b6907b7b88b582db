#include "demoscene/action.h"

namespace Qor {
namespace DemoScene {

Action::Loader::Loader(Action& action, Demo& d):
	DataFile::ObjectLoader<Action>(action),
	demo(d)
{ }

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
