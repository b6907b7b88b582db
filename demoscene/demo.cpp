#include "demoscene/demo.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include "al/exceptions.h"
#include "al/format.h"
#include "al/sound_decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "core/format.h"
#include "core/io/console.h"
#include "core/io/exceptions.h"
#include "core/io/seekable.h"
#include "core/time_utils.h"
#include "datafile/collection.h"
#include "datafile/exceptions.h"
#include "demoscene/stage.h"

namespace Qor {
namespace DemoScene {

namespace {

// Decoder failures in a row, with no refill getting through, after which the music is given up.
const unsigned max_music_failures = 16;

// Beats per minute as the beat duration gives them back, in the precision the music and seek use.
float tempo_of(const Sequencer& seq)
{
	return static_cast<float>(60000000.0/static_cast<double>(seq.get_beat_duration().raw()));
}

}

Demo::AnimationAction::AnimationAction(GL::AnimationPlayer& p):
	player(p)
{ }

void Demo::AnimationAction::tick(float, float delta)
{
	// One beat is one second of animation time, whatever the tempo.
	player.tick(Time::TimeDelta(static_cast<std::int64_t>(delta*1000000.0f)));
}


Demo::Demo(GL::View& view, DataFile::Collection& res):
	sequencer(120.0f),
	resources(res),
	window(view),
	anim_action(anim_player)
{
	things["window"] = &window;
	sequencer.add_static_action(anim_action);
	sequencer.signal_finished.connect([this]{ signal_finished.emit(); });
}

Demo::~Demo()
{
	things.clear();
	streamer.reset();
	music_decoder.reset();
	music_io.reset();
	music_source.reset();
}

void Demo::tick()
{
	// Before the clock is read: opening the music is the music's delay, not time the picture lost.
	if(!music_decoder && !music.empty())
	{
		// With a fixed step the first frame is still to be drawn and shown, which may take long:
		// the music waits for the picture's clock to move.
		if(streamer && frame_interval.raw())
			streamer->hold(true);
		play_music(music);
	}

	Time::TimeStamp now = Time::now();
	Time::TimeDelta dt;
	if(last_tick.raw()<=0)
	{
		last_tick = now;
		if(frame_interval.raw())
			next_frame = now+frame_interval;
	}
	else if(frame_interval.raw())
	{
		dt = frame_interval;
		last_tick = now;
		// Due a step after the last due time: frames late by up to half a second (a busy machine, a
		// first draw that compiles) are made up by the frames after them, which come at once,
		// while the queued music plays on.  A longer stop is lost to the picture, which goes on a
		// step from now, and the music waits for it.  The second frame starts the schedule afresh:
		// the music starts there, after the first frame was drawn.
		const Time::TimeDelta made_up(500000);
		next_frame = next_frame+frame_interval;
		if(!schedule_started || now-next_frame>made_up)
			next_frame = now+frame_interval;
		schedule_started = true;
	}
	else
	{
		dt = now-last_tick;
		last_tick = now;
	}

	sequencer.tick(dt);
	float beat = sequencer.get_current_beat();
	bool went_back = beat<last_beat;
	last_beat = beat;

	if(streamer)
	{
		refill_music(false);
		// Compared after the refill: the clock and the music both moved on while it decoded.
		follow_picture(went_back);
	}
}

void Demo::add_stage(const std::string& name, Stage& stage)
{
	things[name] = &stage;
	stage.add_things(things, name+".");
	stage.add_static_actions(sequencer);
}

void Demo::set_fixed_fps(float fps)
{
	// A step outside this range would run time backwards, into NaN, or stand still.
	float usec = 1000000.0f/fps;
	if(!std::isfinite(fps) || !(usec>=1.0f) || !(usec<=3600000000.0f))
		throw std::invalid_argument("Demo::set_fixed_fps");
	frame_interval = Time::TimeDelta(static_cast<std::int64_t>(usec));
}

void Demo::enable_music()
{
	if(music.empty())
	{
		music = sequencer.get_music();
		music_referrer = sequencer.get_music_referrer();
		music_line = sequencer.get_music_line();
	}
	if(!music_source)
		music_source = std::make_unique<AL::Source>();
	if(!streamer)
		streamer = std::make_unique<AL::Streamer>(*music_source);
}

void Demo::set_music(const std::string& name)
{
	music = name;
	music_referrer.clear();
	music_line = 0;
}

void Demo::seek(const Time::TimeDelta& time)
{
	float product = tempo_of(sequencer)*static_cast<float>(time.raw());
	// Beyond the 64-bit range the conversion below would be undefined.
	if(!(std::fabs(product)<9.2e18f))
		throw std::invalid_argument("Demo::seek");
	std::int64_t scaled = static_cast<std::int64_t>(product);
	sequencer.seek(static_cast<float>(static_cast<double>(scaled)/60000000.0));
}

const Variant& Demo::lookup_thing(const std::string& name) const
{
	auto i = things.find(name);
	if(i==things.end())
		throw key_error(name);
	return i->second;
}

void Demo::play_music(const std::string& name)
{
	if(!streamer)
		return;

	streamer->stop();
	music_decoder.reset();

	try
	{
		open_music(name);
	}
	catch(const DataFile::data_error& e)
	{
		if(music_referrer.empty())
			throw;
		throw DataFile::data_error(music_referrer, music_line, e);
	}
	catch(const IO::file_not_found& e)
	{
		if(music_referrer.empty())
			throw;
		throw DataFile::data_error(music_referrer, music_line, e);
	}
	catch(const std::exception& e)
	{
		// Errors in the file itself name it, and the line that named it as other data files do.
		DataFile::data_error in_file(name, 0, e);
		if(music_referrer.empty())
			throw in_file;
		throw DataFile::data_error(music_referrer, music_line, in_file);
	}

	// Damage that ends the music early is told apart from a file whose end is missing.
	if(music_decoder->get_damage_offset()>=0)
		IO::Console::instance(2).write(format("Warning: Music %s is damaged at byte %d and ends there\n",
			name, music_decoder->get_damage_offset()));
	else if(music_decoder->is_truncated())
		IO::Console::instance(2).write(format("Warning: Music %s is cut short, its end is missing\n", name));
	start_music();
}

void Demo::open_music(const std::string& name)
{
	music_io = resources.open_raw(name);
	if(!music_io)
		throw IO::file_not_found(name);
	music_decoder = open_decoder(*music_io);
	music_origin = Time::zero;
	if(sequencer.get_current_beat()!=0.0f)
		seek_music(Time::zero);
}

std::unique_ptr<AL::SoundDecoder> Demo::open_decoder(IO::Seekable& io)
{
	return AL::SoundDecoder::open_io(io);
}

Time::TimeDelta Demo::picture_lead() const
{
	// On the wall clock the picture moves on while the timeline updates, and a slow update would
	// otherwise leave the music behind by its length.  A fixed step shows the frame's beat until
	// the next frame.
	if(frame_interval.raw())
		return Time::zero;
	return Time::now()-last_tick;
}

Time::TimeDelta Demo::beat_time() const
{
	return beat_time(sequencer.get_current_beat());
}

Time::TimeDelta Demo::beat_time(float beat) const
{
	double usec = static_cast<double>(beat)*sequencer.get_beat_duration().raw();
	return Time::TimeDelta(static_cast<std::int64_t>(usec));
}

void Demo::seek_music(const Time::TimeDelta& ahead)
{
	float seconds = sequencer.get_current_beat()*60.0f/tempo_of(sequencer)
		+static_cast<float>(ahead.raw())/1000000.0f;
	unsigned frame = music_decoder->get_frequency()*AL::get_unit_size(music_decoder->get_format());
	double offset = std::clamp(static_cast<double>(static_cast<std::int64_t>(frame*seconds)), 0.0,
		static_cast<double>(std::numeric_limits<unsigned>::max()));
	// Past the decoder's reach the music is simply over; a clock set back gives the start.
	music_decoder->seek(static_cast<unsigned>(offset));
	music_origin = Time::TimeDelta(frame ? static_cast<std::int64_t>(offset*1000000.0/frame) : 0);
}

void Demo::follow_picture(bool went_back)
{
	// Within this the difference is not heard, and the output's period alone comes near it.
	const Time::TimeDelta tolerance(50000);
	const Time::TimeDelta mixer_delay(150000);
	if(!music_decoder)
		return;
	Time::TimeDelta lead = picture_lead();
	Time::TimeDelta heard = music_origin+streamer->get_position();
	Time::TimeDelta ahead = heard-beat_time()-lead;
	bool behind = ahead<-tolerance;
	Time::TimeStamp now = Time::now();
	if(!behind)
		music_behind_since = Time::TimeStamp();
	else if(!music_behind_since.raw())
		music_behind_since = now;
	watch_music(heard);
	if(went_back && (behind || ahead>tolerance))
		// The only way back: the timeline itself went back.
		reseek_music(lead);
	else if(ahead>tolerance)
		// Sought back, the listener would hear a stretch twice.
		streamer->hold(true);
	else if(streamer->is_held())
	{
		// Let go once the picture has passed it, and moved on by what the picture passed it by:
		// with a fixed step that is up to a step, which would otherwise stay as a lag.
		if(ahead.raw()<0)
			bring_forward(-ahead, lead);
	}
	// A source that plays but lags may wait for a mixer held up, which catches up by itself (and
	// would then be ahead, with a stretch skipped): it is brought forward when it has stayed
	// behind for longer than a busy machine holds a mixer up.
	else if(behind && (source_idle() || now-music_behind_since>=mixer_delay))
		bring_forward(-ahead, lead);
	music_last_heard = music_origin+streamer->get_position();
}

void Demo::watch_music(const Time::TimeDelta& heard)
{
	// Longer than any stall a busy machine gives the mixer, after which the music always came back
	// here: a source that has played nothing for this long while it should will not.
	const Time::TimeDelta given_up(5000000);
	Time::TimeStamp now = Time::now();
	bool waiting = !streamer->is_streaming() || music_source->get_state()!=AL::PLAYING || heard!=music_last_heard;
	if(waiting || !music_silent_since.raw())
		music_silent_since = now;
	else if(now-music_silent_since>given_up && !music_loss_reported)
	{
		music_loss_reported = true;
		IO::Console::instance(2).write(format("Warning: Music %s does not play, the sound output stands still\n",
			music));
	}
}

bool Demo::source_idle() const
{
	AL::SourceState state = music_source->get_state();
	return state!=AL::PLAYING && state!=AL::PAUSED;
}

void Demo::bring_forward(const Time::TimeDelta& by, const Time::TimeDelta& lead)
{
	// Within the queue the source moves on where it is, with nothing decoded and nothing restarted;
	// a restart that a busy mixer has not begun to play would be behind again in the next frame.
	if(streamer->advance(by))
		streamer->hold(false);
	else
		reseek_music(lead);
}

void Demo::reseek_music(const Time::TimeDelta& lead)
{
	// Once the stream has ended, or was given up, there is nothing to seek; what is queued plays.
	if(!streamer->is_streaming())
	{
		streamer->hold(false);
		return;
	}
	streamer->stop();
	streamer->hold(false);
	seek_music(lead);
	start_music();
}

void Demo::start_music()
{
	// Queued and started at once: the timeline's first update, which comes between the two in a
	// frame, can take long enough to put the music behind the picture.
	refill_music(true);
	refill_music(false);
}

void Demo::play_streamer()
{
	// The music ends with the timeline: a queue that runs on past a picture held up in its last
	// second would otherwise play past the end.
	float end = sequencer.get_end_beat();
	if(end>0.0f)
		streamer->play(*music_decoder, beat_time(end)-music_origin);
	else
		streamer->play(*music_decoder);
}

void Demo::refill_music(bool start)
{
	// The decoder picks up again at the next page after a damaged one, so the refill goes on at
	// once; only when it keeps failing is the rest of the file lost, and then the music stops
	// while the demo goes on.
	for(unsigned failures = 0;;)
	{
		try
		{
			if(start && !failures)
				play_streamer();
			else
				streamer->tick();
			return;
		}
		catch(const AL::ogg_error& e)
		{
			if(++failures>=max_music_failures)
			{
				streamer->stop();
				IO::Console::instance(2).write(format("Warning: Music stopped, %s cannot be decoded further (%s)\n",
					music, e.what()));
				return;
			}
			if(!music_damage_reported)
			{
				music_damage_reported = true;
				IO::Console::instance(2).write(format("Warning: Skipped damaged data in music %s (%s)\n",
					music, e.what()));
			}
		}
	}
}

} // namespace DemoScene
} // namespace Qor
