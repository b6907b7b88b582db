#include "demoscene/sequencer.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include "demoscene/action.h"
#include "demoscene/animate.h"
#include "demoscene/fade_overlay.h"
#include "demoscene/stage.h"

namespace Qor {
namespace DemoScene {

namespace {

// Starts are never negative, and non-negative floats order as their bit patterns; -0 counts as 0.
std::uint32_t start_key(const Sequencer::ActionInfo& info)
{
	std::uint32_t key;
	std::memcpy(&key, &info.start, sizeof(key));
	return (key==0x80000000u ? 0 : key);
}

// Stable, so equal starts keep their adding order, and linear: one pass per byte of the key,
// skipping bytes that every start shares (a merge sort streams a million windows through memory
// some twenty times).
void sort_by_start(std::vector<Sequencer::ActionInfo>& entries)
{
	std::size_t counts[4][256] = { };
	for(const Sequencer::ActionInfo& e: entries)
	{
		std::uint32_t key = start_key(e);
		for(unsigned b=0; b<4; ++b)
			++counts[b][(key>>(8*b))&0xFF];
	}

	std::vector<Sequencer::ActionInfo> scratch(entries.size());
	for(unsigned b=0; b<4; ++b)
	{
		std::size_t* count = counts[b];
		if(std::find(count, count+256, entries.size())!=count+256)
			continue;
		std::size_t pos = 0;
		for(unsigned i=0; i<256; ++i)
			pos += std::exchange(count[i], pos);
		for(const Sequencer::ActionInfo& e: entries)
			scratch[count[(start_key(e)>>(8*b))&0xFF]++] = e;
		entries.swap(scratch);
	}
}

} // namespace

Sequencer::Sequencer(float bpm)
{
	set_bpm(bpm);
	register_action_type<Animate>("animate");
	register_action_type<FadeOverlay::Fade>("fade");
	register_action_type<Stage::UseInView>("use_stage");
	register_action_type<Stage::SetCamera>("set_camera");
}

Sequencer::~Sequencer() = default;

void Sequencer::set_bpm(float bpm)
{
	// A bad tempo would divide by a zero beat, or convert an infinite one, in every later tick.
	float usec = 60000000.0f/bpm;
	if(!std::isfinite(bpm) || !(bpm>0.0f) || !(usec>=1.0f) || !(usec<9.2e18f))
		throw std::invalid_argument("Sequencer::set_bpm");
	beat_duration = Time::TimeDelta(static_cast<std::int64_t>(usec));
}

void Sequencer::add_action(Action& action, float start, float end)
{
	// The positions kept into the list would no longer fit it.
	if(started)
		throw std::logic_error("Sequencer::add_action");
	if(!(start>=0.0f && start<=end))
		throw std::invalid_argument("Sequencer::add_action");

	if(!timed_actions.empty() && start<timed_actions.back().start)
		timed_in_start_order = false;
	timed_actions.push_back(ActionInfo{ &action, start, end });
	end_beat = std::max(end_beat, end);
}

void Sequencer::add_static_action(Action& action)
{
	static_actions.push_back(&action);
}

void Sequencer::define_action(const std::string& name, Action& action)
{
	named_actions[name] = &action;
}

void Sequencer::tick(const Time::TimeDelta& dt)
{
	if(!started)
		reset();
	if(finished())
		return;
	double beats = static_cast<double>(dt.raw())/static_cast<double>(beat_duration.raw());
	update(static_cast<float>(beats+static_cast<double>(current_beat)));
}

void Sequencer::seek(float beat)
{
	if(current_beat>beat)
		throw std::logic_error("Sequencer::seek");
	if(started)
		update(beat);
	else
		current_beat = beat;
}

void Sequencer::reset()
{
	if(!timed_in_start_order)
		sort_by_start(timed_actions);
	timed_in_start_order = true;
	started = true;
	pending = 0;
	running.clear();
	ending.clear();
	for(Action* a: static_actions)
		a->start(0.0f, FLT_MAX);

	float target = current_beat;
	current_beat = -1.0f;
	walked_beat = -1.0f;
	update(target);
}

void Sequencer::update(float x)
{
	while(x>next_event)
		step(next_event, false);
	step(x, true);
}

void Sequencer::step(float x, bool whole)
{
	float old_beat = current_beat;
	current_beat = x;
	std::size_t first_new = pending;
	for(; pending<timed_actions.size() && timed_actions[pending].start<=x; ++pending)
		if(timed_actions[pending].end>x)
		{
			running.push_back(pending);
			push_ending(pending);
		}

	int new_int = static_cast<int>(std::floor(x));
	bool beat_changed = (new_int!=static_cast<int>(std::floor(old_beat)));
	for(Action* a: static_actions)
	{
		if(beat_changed)
			a->beat(new_int);
		a->tick(current_beat, current_beat-old_beat);
	}

	if(whole)
	{
		// The windows that start here come after the running ones in the list, those of no
		// length among them.
		for(std::size_t i: running)
		{
			if(i>=first_new)
				break;
			if(timed_actions[i].end>old_beat)
				play(timed_actions[i], old_beat);
		}
		for(std::size_t i=first_new; i<pending; ++i)
			play(timed_actions[i], old_beat);
		while(!ending.empty() && timed_actions[ending.front()].end<=x)
			pop_ending();
		walked_beat = x;
		running.erase(std::remove_if(running.begin(), running.end(),
			[this, x](std::size_t i){ return timed_actions[i].end<=x; }), running.end());
	}
	else
	{
		// Windows that end here started before the ones that start here, so they come first in
		// the list; the heap gives equal ends in list order.
		while(!ending.empty() && timed_actions[ending.front()].end<=x)
			play(timed_actions[pop_ending()], old_beat);
		for(std::size_t i=first_new; i<pending; ++i)
			play(timed_actions[i], old_beat);
	}

	update_next_event();

	if(finished())
		signal_finished.emit();
}

void Sequencer::play(const ActionInfo& info, float old_beat)
{
	bool starting = (info.start>old_beat);
	if(starting)
		info.action->start(info.start, info.end-info.start);
	// A running window was last ticked where it started or at the end of the last whole step.
	float from = std::max(info.start, walked_beat);
	float heard = (starting ? old_beat : from);
	int new_int = static_cast<int>(std::floor(current_beat));
	if(new_int!=static_cast<int>(std::floor(heard)))
		info.action->beat(new_int);
	float t = std::min(info.end, current_beat);
	info.action->tick(t, t-from);
	if(current_beat>=info.end)
		info.action->end(info.end);
}

namespace {

struct EndsLater
{
	const std::vector<Sequencer::ActionInfo>& timed;

	bool operator()(std::size_t a, std::size_t b) const
	{
		float ea = timed[a].end;
		float eb = timed[b].end;
		return (ea>eb || (ea==eb && a>b));
	}
};

} // namespace

void Sequencer::push_ending(std::size_t index)
{
	ending.push_back(index);
	std::push_heap(ending.begin(), ending.end(), EndsLater{ timed_actions });
}

std::size_t Sequencer::pop_ending()
{
	std::pop_heap(ending.begin(), ending.end(), EndsLater{ timed_actions });
	std::size_t index = ending.back();
	ending.pop_back();
	return index;
}

void Sequencer::update_next_event()
{
	next_event = FLT_MAX;
	if(pending<timed_actions.size())
		next_event = timed_actions[pending].start;
	if(!ending.empty())
		next_event = std::min(next_event, timed_actions[ending.front()].end);
}

Sequencer::ActionDefLoader::ActionDefLoader(Sequencer& seq, Demo& d):
	DataFile::ObjectLoader<Sequencer>(seq),
	demo(d)
{
	seq.action_types.invoke_each(*this);
}

Sequencer::ActionDefLoader::~ActionDefLoader() = default;

void Sequencer::ActionDefLoader::action_loaded()
{ }

} // namespace DemoScene
} // namespace Qor
