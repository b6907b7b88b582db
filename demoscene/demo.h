#ifndef QOR_DEMOSCENE_DEMO_H
#define QOR_DEMOSCENE_DEMO_H

#include <map>
#include <memory>
#include <string>
#include <sigc++/signal.h>
#include "core/non_copyable.h"
#include "core/time_delta.h"
#include "core/time_stamp.h"
#include "core/variant.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"
#include "gl/animation/animation_player.h"

namespace Qor {
namespace AL {
class SoundDecoder;
class Source;
class Streamer;
}
namespace DataFile {
class Collection;
}
namespace GL {
class View;
}
namespace IO {
class Seekable;
}

namespace DemoScene {

class Stage;

/**
The running demo: its beat timeline, the named things its sequence file refers to, and the music
kept in step with the beats. A concrete demo loads its sequence file and adds its stages in its
constructor; the launcher calls tick once per frame.
*/
class Demo: private NonCopyable
{
public:
	/// Named things, each one pointer of an exact type; the map owns none of them.
	using ThingMap = std::map<std::string, Variant>;

	/// Advances the animation player by one second of animation time per beat.
	class AnimationAction: public Action
	{
	private:
		GL::AnimationPlayer& player;

	public:
		explicit AnimationAction(GL::AnimationPlayer& player);

		void validate() const override { }
		void tick(float beat, float delta) override;
	};

	/// Emitted when every timed action has ended; may come more than once.
	sigc::signal<void> signal_finished;

protected:
	Sequencer sequencer;
	DataFile::Collection& resources;
	GL::View& window;
	GL::AnimationPlayer anim_player;
	AnimationAction anim_action;
	std::string music;
	// The data file and line that named the music; empty when set_music did.
	std::string music_referrer;
	unsigned music_line = 0;
	std::unique_ptr<AL::Source> music_source;
	std::unique_ptr<IO::Seekable> music_io;
	std::unique_ptr<AL::SoundDecoder> music_decoder;
	std::unique_ptr<AL::Streamer> streamer;
	// Where in the music the streamer's position counts from: the time last sought to.
	Time::TimeDelta music_origin;
	// The beat of the last frame, which tells a timeline sought back.
	float last_beat = 0.0f;
	Time::TimeDelta frame_interval;
	Time::TimeStamp last_tick;
	Time::TimeStamp next_frame;
	// The fixed step's schedule runs from the second frame on.
	bool schedule_started = false;
	ThingMap things;

private:
	// A damaged music file is reported once; see refill_music.
	bool music_damage_reported = false;
	// Since when the music has been behind the picture; 0 while it is not.
	Time::TimeStamp music_behind_since;
	// Where the listener was in the music after the last frame's mends, and since when a playing
	// source has not moved on from there.
	Time::TimeDelta music_last_heard;
	Time::TimeStamp music_silent_since;
	bool music_loss_reported = false;

public:
	/// Publishes the view as "window".
	Demo(GL::View& view, DataFile::Collection& resources);
	virtual ~Demo();

	/// One frame: advances the timeline by the wall-clock time or the fixed step, opens the
	/// music on the first tick, refills its queue and brings it to the picture's time.
	virtual void tick();

	/// Publishes the stage under the name and its own things under "name.".
	void add_stage(const std::string& name, Stage& stage);
	/// A fixed step per frame instead of the wall clock; std::invalid_argument
	/// "Demo::set_fixed_fps" unless the step lies within 1 microsecond and one hour.
	void set_fixed_fps(float fps);
	/// Creates the music source and streamer; the music itself opens on the first tick.
	void enable_music();
	/// Called before enable_music, takes precedence over the sequence file's music.
	void set_music(const std::string& name);
	/// Moves the timeline to the beat at that time; meant for before the first tick.
	void seek(const Time::TimeDelta& time);

protected:
	/// The decoder for the opened music file.
	virtual std::unique_ptr<AL::SoundDecoder> open_decoder(IO::Seekable& io);

public:
	Sequencer& get_sequencer() { return sequencer; }
	DataFile::Collection& get_resources() { return resources; }
	GL::View& get_window_view() { return window; }
	GL::AnimationPlayer& get_animation_player() { return anim_player; }
	ThingMap& get_things() { return things; }
	/// When the next frame is due with a fixed step; 0 otherwise.
	const Time::TimeStamp& get_next_frame() const { return next_frame; }

	/// The value stored under the name; key_error when absent. Take the pointer with
	/// value<T*>(), which checks the exact type.
	const Variant& lookup_thing(const std::string& name) const;

private:
	void play_music(const std::string& name);
	void open_music(const std::string& name);
	/// How far the picture has moved past the current beat since this frame's time was taken.
	Time::TimeDelta picture_lead() const;
	/// The current beat's time.
	Time::TimeDelta beat_time() const;
	Time::TimeDelta beat_time(float beat) const;
	/// Seeks the decoder to the current beat and the time ahead of it.
	void seek_music(const Time::TimeDelta& ahead);
	/// Brings the music to the picture: moved forward to it when behind, held while ahead,
	/// sought back only when the timeline went back.
	void follow_picture(bool went_back);
	/// Says once when a playing source has not moved on for long: the output does not play.
	void watch_music(const Time::TimeDelta& heard);
	bool source_idle() const;
	/// Moves the music forward by that time, through the queue or by a seek, and lets it go.
	void bring_forward(const Time::TimeDelta& by, const Time::TimeDelta& lead);
	/// Seeks the music to the picture and starts it there, while the stream lasts.
	void reseek_music(const Time::TimeDelta& lead);
	/// Plays the decoder up to the timeline's end.
	void play_streamer();
	/// Queues the music from where the decoder stands and starts it in the same frame.
	void start_music();
	/// Starts or ticks the streamer, playing on past damaged data.
	void refill_music(bool start);
};

} // namespace DemoScene
} // namespace Qor

#endif
