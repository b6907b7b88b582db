#ifndef QOR_DEMOSCENE_SEQUENCER_H
#define QOR_DEMOSCENE_SEQUENCER_H

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <stdexcept>
#include <sigc++/signal.h>
#include "core/non_copyable.h"
#include "core/time_delta.h"
#include "core/type_registry.h"
#include "datafile/object_loader.h"
#include "demoscene/action.h"

namespace Qor {
namespace DemoScene {

class Demo;

/**
The beat timeline of a demo. Timed actions run over a window of beats, static actions for the
whole demo. Each tick advances the current beat, cut at every beat where a window starts or ends.
Static actions hear of every cut; a window hears of the cuts where it starts or ends and of the
tick's own beat, so a frame costs what runs and what starts and ends in it. When no timed action
is left it emits signal_finished.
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

	/// Reads a sequence file into the sequencer.
	class Loader;
	class SegmentLoader;

	/**
	Reads a block of action statements, one keyword for each registered action class. An action
	read and validated becomes pending and action_loaded runs; a second action while one is
	pending is refused.
	*/
	class ActionDefLoader: public DataFile::ObjectLoader<Sequencer>
	{
	public:
		/// The registry's functor: gives a loader the keyword of one action class.
		struct AddAction
		{
			template<typename T>
			void operator()(const std::string& keyword, ActionDefLoader& ldr) const
			{ ldr.add(keyword, &ActionDefLoader::add_action<T>); }
		};

	protected:
		Demo& demo;
		std::unique_ptr<Action> action;

	public:
		ActionDefLoader(Sequencer& sequencer, Demo& demo);
		~ActionDefLoader() override;

		/// Hands over the pending action; null when there is none.
		std::unique_ptr<Action> take_action() { return std::move(action); }

	protected:
		/// Runs after each action of the block was read and validated; nothing here.
		virtual void action_loaded();

		template<typename T>
		void add_action();
	};

	using ActionRegistry = TypeRegistry<ActionDefLoader::AddAction, ActionDefLoader&>;

	/// Emitted when no timed action is left unfinished; may come more than once.
	sigc::signal<void> signal_finished;

private:
	ActionRegistry action_types;
	std::map<std::string, Action*> named_actions;
	std::list<std::unique_ptr<Action>> owned_actions;
	Time::TimeDelta beat_duration;
	std::string music;
	// Where the music was named, for the errors of opening it later; line 0 in a binary file.
	std::string music_referrer;
	unsigned music_line = 0;
	std::list<Action*> static_actions;
	// In adding order until the first tick sorts it by start: sorting once keeps loading a long
	// timeline from being quadratic.
	std::vector<ActionInfo> timed_actions;
	bool timed_in_start_order = true;
	float end_beat = 0.0f;
	// Positions of the started windows in list order; ended ones leave at the end of a tick.
	std::vector<std::size_t> running;
	// Heap of the running windows by end, then position: the order in which they end.
	std::vector<std::size_t> ending;
	std::size_t pending = 0;
	bool started = false;
	float current_beat = 0.0f;
	// Where every running window was last ticked: the end of the last tick or seek.
	float walked_beat = -1.0f;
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
	/// Where the last timed window ends; 0 without any.
	float get_end_beat() const { return end_beat; }
	const std::string& get_music() const { return music; }
	/// The source that named the music, empty when none did.
	const std::string& get_music_referrer() const { return music_referrer; }
	/// The line of the "music" statement there; 0 when the source has no lines.
	unsigned get_music_line() const { return music_line; }

	/// Schedules the action over [start, end]; the caller keeps it alive. Only before the first
	/// tick (std::logic_error "Sequencer::add_action"); std::invalid_argument with the same
	/// message for a negative start or one after the end.
	void add_action(Action& action, float start, float end);
	/// Runs the action for the whole demo; the caller keeps it alive.
	void add_static_action(Action& action);
	/// Makes the keyword read an action of class T in every action loader made afterwards;
	/// key_error for a keyword already taken. T needs a T::Loader made from (T&, Demo&).
	template<typename T>
	void register_action_type(const std::string& keyword) { action_types.add_type<T>(keyword); }
	const ActionRegistry& get_action_types() const { return action_types; }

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
	/// Moves to a beat no further than the next event; a whole step ticks every running window,
	/// a cut only the windows that start or end there.
	void step(float beat, bool whole);
	void play(const ActionInfo& info, float old_beat);
	void push_ending(std::size_t index);
	std::size_t pop_ending();
	bool finished() const { return pending==timed_actions.size() && ending.empty(); }
	void update_next_event();
};

template<typename T>
void Sequencer::ActionDefLoader::add_action()
{
	if(action)
		throw std::runtime_error("Only one action per definition is allowed");
	std::unique_ptr<Action> created = std::make_unique<T>();
	typename T::Loader ldr(static_cast<T&>(*created), demo);
	load_sub(ldr);
	created->validate();
	action = std::move(created);
	action_loaded();
}

} // namespace DemoScene
} // namespace Qor

#endif
