/*
 * Holds the stage's default behaviour; constructor and destructor are defined here because
 * unique_ptr needs the complete GL::Sequence to delete it.
 */
#include "demoscene/stage.h"
#include "gl/sequence/sequence.h"

namespace Qor {
namespace DemoScene {

Stage::Stage() = default;

Stage::~Stage() = default;

void Stage::add_things(Demo::ThingMap& things, const std::string& prefix)
{
	things[prefix+"camera"] = static_cast<GL::Placeable*>(&camera);
}

void Stage::add_static_actions(Sequencer&)
{ }

} // namespace DemoScene
} // namespace Qor
