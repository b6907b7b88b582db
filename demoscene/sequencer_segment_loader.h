#ifndef QOR_DEMOSCENE_SEQUENCER_SEGMENT_LOADER_H
#define QOR_DEMOSCENE_SEQUENCER_SEGMENT_LOADER_H

#include <string>
#include <vector>
#include "demoscene/sequencer.h"

namespace Qor {
namespace DemoScene {

/**
Reads the block of a "segment" or "instant": each action, and each "apply" of a definition, is
scheduled over the segment's window, or collected for the enclosing "repeat".
*/
class Sequencer::SegmentLoader: public Sequencer::ActionDefLoader
{
private:
	std::vector<ActionInfo>* repeat_list;
	float start;
	float end;

public:
	/// Windows go to the repeat list when there is one, otherwise straight to the sequencer.
	SegmentLoader(Sequencer& sequencer, Demo& demo, std::vector<ActionInfo>* repeat_list, float start, float end);

private:
	void action_loaded() override;
	void apply(const std::string& name);
	void schedule_action(Action& action);
};

} // namespace DemoScene
} // namespace Qor

#endif
