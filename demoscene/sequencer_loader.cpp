#include "demoscene/sequencer_loader.h"
#include <algorithm>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "datafile/exceptions.h"
#include "demoscene/sequencer_segment_loader.h"

namespace Qor {
namespace DemoScene {

namespace {

// Past this the repeats of a timeline would only fill memory: no demo schedules a million windows.
const unsigned long long max_repeat_windows = 1000000;

// Puts a value back when the block that changed it ends, also through an exception.
template<typename T>
class Restore
{
private:
	T& target;
	T saved;

public:
	explicit Restore(T& t): target(t), saved(t) { }
	~Restore() { target = saved; }

	const T& get() const { return saved; }
};

} // namespace

Sequencer::Loader::Loader(Sequencer& sequencer, Demo& d):
	ObjectLoader<Sequencer>(sequencer),
	demo(d)
{
	add("base", &Loader::base);
	add("bpm", &Loader::bpm);
	add("define_action", &Loader::define_action);
	add("instant", &Loader::instant);
	add("music", &Loader::music);
	add("repeat", &Loader::repeat);
	add("segment", &Loader::segment);
}

void Sequencer::Loader::base(float offset)
{
	Restore<float> restore(base_beat);
	base_beat += offset;
	load_sub(*this);
}

void Sequencer::Loader::bpm(float tempo)
{
	obj.set_bpm(tempo);
}

void Sequencer::Loader::define_action(const std::string& name)
{
	if(obj.named_actions.count(name))
		throw key_error(name);

	ActionDefLoader ldr(obj, demo);
	load_sub(ldr);
	std::unique_ptr<Action> action = ldr.take_action();
	// Applying an empty definition would schedule a null action.
	if(!action)
		throw std::runtime_error("No action in definition");
	obj.named_actions[name] = action.get();
	obj.owned_actions.push_back(std::move(action));
}

void Sequencer::Loader::instant(float beat)
{
	segment(beat, beat);
}

void Sequencer::Loader::music(const std::string& name)
{
	obj.music = name;
	obj.music_referrer = get_source();
	// Binary files are loaded without statements, and have no lines.
	obj.music_line = 0;
	try
	{
		obj.music_line = get_statement().line;
	}
	catch(const std::logic_error&)
	{ }
}

void Sequencer::Loader::repeat(float start, float interval, unsigned count)
{
	if(in_repeat)
		throw std::logic_error("Nested repeats not allowed");

	float outer_base;
	{
		Restore<float> restore_base(base_beat);
		Restore<bool> restore_flag(in_repeat);
		outer_base = base_beat;
		in_repeat = true;
		base_beat = 0.0f;
		repeat_list.clear();
		load_sub(*this);
	}

	// An empty block adds nothing, but its turns alone could spin for minutes.
	std::vector<ActionInfo>& timed = obj.timed_actions;
	if(repeat_list.empty())
	{
		if(count>max_repeat_windows)
			throw DataFile::data_error(get_source(), get_line(),
				format("Repeat of %d turns over an empty block: at most %d turns are allowed", count, max_repeat_windows));
	}
	// Counted over the whole timeline: many repeats that each fit would still fill memory.
	else if(timed.size()+static_cast<unsigned long long>(count)*repeat_list.size()>max_repeat_windows)
	{
		std::string before;
		if(!timed.empty())
			before = format(", after %d window%s already on the timeline", timed.size(), timed.size()==1 ? "" : "s");
		throw DataFile::data_error(get_source(), get_line(),
			format("Repeat of %d turns of %d window%s each%s: at most %d windows are allowed in all",
				count, repeat_list.size(), repeat_list.size()==1 ? "" : "s", before, max_repeat_windows));
	}

	// One allocation for all the turns; growing at least twofold keeps many small repeats linear.
	std::size_t needed = timed.size()+count*repeat_list.size();
	if(needed>timed.capacity())
		timed.reserve(std::max(needed, 2*timed.capacity()));

	float origin = outer_base+start;
	for(unsigned i=0; i<count; ++i)
	{
		float offset = static_cast<float>(i)*interval+origin;
		for(const ActionInfo& info: repeat_list)
			obj.add_action(*info.action, info.start+offset, info.end+offset);
	}
}

void Sequencer::Loader::segment(float start, float end)
{
	SegmentLoader ldr(obj, demo, (in_repeat ? &repeat_list : nullptr), start+base_beat, end+base_beat);
	load_sub(ldr);
}


Sequencer::SegmentLoader::SegmentLoader(Sequencer& sequencer, Demo& d, std::vector<ActionInfo>* list, float s, float e):
	ActionDefLoader(sequencer, d),
	repeat_list(list),
	start(s),
	end(e)
{
	add("apply", &SegmentLoader::apply);
}

void Sequencer::SegmentLoader::action_loaded()
{
	schedule_action(*action);
	obj.owned_actions.push_back(std::move(action));
}

void Sequencer::SegmentLoader::apply(const std::string& name)
{
	auto i = obj.named_actions.find(name);
	if(i==obj.named_actions.end())
		throw key_error(name);
	schedule_action(*i->second);
}

void Sequencer::SegmentLoader::schedule_action(Action& act)
{
	if(repeat_list)
		repeat_list->push_back(ActionInfo{ &act, start, end });
	else
		obj.add_action(act, start, end);
}

} // namespace DemoScene
} // namespace Qor
