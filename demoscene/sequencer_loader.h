#ifndef QOR_DEMOSCENE_SEQUENCER_LOADER_H
#define QOR_DEMOSCENE_SEQUENCER_LOADER_H

#include <string>
#include <vector>
#include "datafile/object_loader.h"
#include "demoscene/sequencer.h"

namespace Qor {
namespace DemoScene {

class Demo;

/**
Reads a sequence file into a sequencer: tempo, music, segments and instants of actions, repeats,
offsets and named definitions.  Every action loader is handed the demo.
*/
class Sequencer::Loader: public DataFile::ObjectLoader<Sequencer>
{
private:
	Demo& demo;
	float base_beat = 0.0f;
	bool in_repeat = false;
	std::vector<ActionInfo> repeat_list;

public:
	Loader(Sequencer& sequencer, Demo& demo);

private:
	void base(float offset);
	void bpm(float tempo);
	void define_action(const std::string& name);
	void instant(float beat);
	void music(const std::string& name);
	void repeat(float start, float interval, unsigned count);
	void segment(float start, float end);
};

} // namespace DemoScene
} // namespace Qor

#endif
