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
	if(active_begin==timed_actions.size())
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
	active_begin = 0;
	pending = 0;
	for(Action* a: static_actions)
		a->start(0.0f, FLT_MAX);

	float target = current_beat;
	current_beat = -1.0f;
	update(target);
}

void Sequencer::update(float x)
{
	while(x>next_event)
		update(next_event);

	float old_beat = current_beat;
	current_beat = x;
	while(pending<timed_actions.size() && timed_actions[pending].start<=x)
		++pending;

	int new_int = static_cast<int>(std::floor(x));
	bool beat_changed = (new_int!=static_cast<int>(std::floor(old_beat)));

	for(Action* a: static_actions)
	{
		if(beat_changed)
			a->beat(new_int);
		a->tick(current_beat, current_beat-old_beat);
	}

	for(std::size_t i = active_begin; i<pending; ++i)
	{
		const ActionInfo& info = timed_actions[i];
		if(info.start>old_beat)
			info.action->start(info.start, info.end-info.start);
		if(info.end>old_beat)
		{
			if(beat_changed)
				info.action->beat(new_int);
			float t = std::min(info.end, current_beat);
			info.action->tick(t, t-std::max(info.start, old_beat));
			if(current_beat>=info.end)
				info.action->end(info.end);
		}
	}

	while(active_begin<pending && timed_actions[active_begin].end<=current_beat)
		++active_begin;

	if(x>=next_event)
		update_next_event();

	if(active_begin==timed_actions.size())
		signal_finished.emit();
}

void Sequencer::update_next_event()
{
	next_event = FLT_MAX;
	if(pending<timed_actions.size())
		next_event = timed_actions[pending].start;
	for(std::size_t i = active_begin; i<pending; ++i)
		if(timed_actions[i].end>current_beat)
			next_event = std::min(next_event, timed_actions[i].end);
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
