#ifndef QOR_DEMOSCENE_SEQUENCER_H
#define QOR_DEMOSCENE_SEQUENCER_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sigc++/signal.h>
#include "core/non_copyable.h"
#include "core/time_delta.h"

namespace Qor {
namespace DemoScene {

class Action;

/**
The beat timeline of a demo. Timed actions run over a window of beats, static actions for the
whole demo. Each tick advances the current beat, cut at every beat where a window starts or ends,
and tells the affected actions; when no timed action is left it emits signal_finished.
*/
class Sequencer: private NonCopyable
{
public:
	/// One scheduled window of an action.
	struct ActionInfo
	{
		Action* action;
		float start;
		float end;
	};

	/// Emitted when no timed action is left unfinished; may come more than once.
	sigc::signal<void> signal_finished;

private:
	std::map<std::string, Action*> named_actions;
	std::list<std::unique_ptr<Action>> owned_actions;
	Time::TimeDelta beat_duration;
	std::string music;
	std::list<Action*> static_actions;
	std::vector<ActionInfo> timed_actions;
	std::size_t active_begin = 0;
	std::size_t pending = 0;
	bool started = false;
	float current_beat = 0.0f;
	float next_event = 0.0f;

public:
	/// std::invalid_argument "Sequencer::set_bpm" for an unusable tempo.
	explicit Sequencer(float bpm);
	~Sequencer();

	/// std::invalid_argument "Sequencer::set_bpm" when the tempo is not finite and positive or
	/// gives a beat outside 1 microsecond and the range of TimeDelta.
	void set_bpm(float bpm);
	const Time::TimeDelta& get_beat_duration() const { return beat_duration; }
	float get_current_beat() const { return current_beat; }
	const std::string& get_music() const { return music; }

	/// Schedules the action over [start, end]; the caller keeps it alive. Only before the first
	/// tick (std::logic_error "Sequencer::add_action"); std::invalid_argument with the same
	/// message for a negative start or one after the end.
	void add_action(Action& action, float start, float end);
	/// Runs the action for the whole demo; the caller keeps it alive.
	void add_static_action(Action& action);
	/// Names a definition, replacing one of the same name.
	void define_action(const std::string& name, Action& action);

	/// Advances the timeline by the elapsed time.
	void tick(const Time::TimeDelta& dt);
	/// Moves forward to a beat; std::logic_error "Sequencer::seek" for an earlier one. Before the
	/// first tick it only sets where the timeline starts.
	void seek(float beat);

private:
	void reset();
	void update(float beat);
	void update_next_event();
};

} // namespace DemoScene
} // namespace Qor

#endif
