// The demo's music played in real time through OpenAL's wave-file driver (ALSOFT_CONF): a ramp
// whose every sample tells where in the music the listener is.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include "al/buffer.h"
#include "al/context.h"
#include "al/device.h"
#include "al/source.h"
#include "core/io/seekable.h"
#include "core/time_utils.h"
#include "datafile/builtin_source.h"
#include "demoscene/demo.h"
#include "demo_fixture.h"
#include "tests/al/ramp_decoder.h"

using namespace Qor;
using namespace Qor::DemoScene;
using QorTest::RampDecoder;

namespace {

const double rate = RampDecoder::rate;

/// The processor time the calling thread has taken.
double cpu_seconds()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec+t.tv_nsec/1e9;
}

/// A ramp whose every read takes 0.15 s of the processor until the end time, as a decoder's reads
/// do on a slow machine.
class HeavyRamp: public RampDecoder
{
private:
	const Time::TimeStamp& heavy_until;

public:
	explicit HeavyRamp(const Time::TimeStamp& until): RampDecoder(8.0), heavy_until(until) { }

	unsigned read(char* buffer, unsigned bytes) override
	{
		for(double end = cpu_seconds()+0.15; Time::now()<heavy_until && cpu_seconds()<end;)
			continue;
		return RampDecoder::read(buffer, bytes);
	}
};

/// Plays a ramp for its music, its first read held up as told.
class RampDemo: public Demo
{
public:
	RampDecoder* ramp = nullptr;
	double first_hold = 0;
	Time::TimeStamp heavy_until;

	using Demo::Demo;

	const Time::TimeStamp& get_last_tick() const { return last_tick; }
	AL::Source* get_source() const { return music_source.get(); }

protected:
	std::unique_ptr<AL::SoundDecoder> open_decoder(IO::Seekable&) override
	{
		auto decoder = std::make_unique<HeavyRamp>(heavy_until);
		decoder->hold_next_read(first_hold);
		ramp = decoder.get();
		return decoder;
	}
};

/// Keeps the timeline going and, once, holds the update up at a beat as the test says.
class StopAction: public Action
{
public:
	Demo* demo = nullptr;
	std::vector<std::pair<float, std::function<void()>>> stops;
	bool stopped = false;
	// Stops done so far; the last one's end counts as the stop's end.
	unsigned fired = 0;

	void validate() const override { }
	void tick(float, float) override
	{
		for(auto& s: stops)
			if(s.second && demo->get_sequencer().get_current_beat()>=s.first)
			{
				s.second();
				s.second = nullptr;
				stopped = true;
				++fired;
			}
	}
};

/// A stretch of the recording that plays the ramp straight through, from ramp_segments.py.
struct Stretch
{
	long at;
	long length;
	long first;
	long last;
};

/// The stretches of the recording, and its first audible sample.
std::vector<Stretch> recorded_stretches(long& onset)
{
	std::vector<Stretch> runs;
	std::string command = std::string(QOR_PYTHON " " QOR_RAMP_SEGMENTS " ")+QOR_WAVE_OUT;
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		return runs;
	if(std::fscanf(pipe, "%ld", &onset)!=1)
		onset = -1;
	Stretch s;
	while(std::fscanf(pipe, "%ld %ld %ld %ld", &s.at, &s.length, &s.first, &s.last)==4)
		runs.push_back(s);
	pclose(pipe);
	return runs;
}

/// What a run of the demo left: the recording's stretches, and the samples of the recording where
/// the demo's clock started, where its stop ended and where it was closed.
struct Recording
{
	std::vector<Stretch> runs;
	long zero = 0;
	long stop_start = 0;
	long stop_end = 0;
	long end = 0;
	/// Each frame: the sample where it was done (its swap, had it been drawn) and its clock in
	/// seconds.
	std::vector<std::pair<long, double>> frames;
};

class DemoWaveTest: public testing::Test
{
protected:
	QorTest::SizedView view{ 300, 200 };
	QorTest::CameraCollection resources;
	DataFile::BuiltinSource files;
	StopAction stops;
	double first_frame = 0;

	void SetUp() override
	{
		files.add_object("ramp", "-", 1);
		resources.add_source(files);
	}

	/// Ticks the demo, every 10 ms on the wall clock or when a frame is due with a fixed step,
	/// until its clock has reached the seconds and the wall clock stands the seconds after past
	/// the stop.
	Recording play(RampDemo& demo, float fps, double seconds, double after_stop, float end_beat = 100.0f)
	{
		Recording rec;
		Time::TimeStamp marked;
		std::vector<Time::TimeStamp> times;
		std::vector<std::pair<Time::TimeStamp, double>> frames;
		Time::TimeStamp stop_start;
		stops.demo = &demo;
		demo.set_music("ramp");
		demo.get_sequencer().add_action(stops, 0.0f, end_beat);
		if(fps)
			demo.set_fixed_fps(fps);
		{
			// Closing the device finishes the wave file.
			AL::Device device;
			AL::Context context(device);
			// A tenth of a second below the ramp's range marks where the wall clock stands in the
			// recording; it starts, like the music, at the output's next period.
			std::vector<std::int16_t> low(2*4410, -16000);
			AL::Buffer marker;
			marker.data(AL::STEREO16, low.data(), low.size()*2, RampDecoder::rate);
			AL::Source marker_source;
			marker_source.set_buffer(marker);
			marked = Time::now();
			marker_source.play();
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			demo.enable_music();
			Time::TimeStamp stop_end;
			for(bool first = true;; first = false)
			{
				if(fps)
					while(Time::now()<demo.get_next_frame())
						std::this_thread::sleep_for(std::chrono::milliseconds(1));
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
				unsigned fired = stops.fired;
				Time::TimeStamp before = Time::now();
				demo.tick();
				float beat = demo.get_sequencer().get_current_beat();
				if(first)
				{
					times.push_back(demo.get_last_tick());
					// The first frame's drawing, which compiles what it draws with.
					std::this_thread::sleep_for(std::chrono::duration<double>(first_frame));
				}
				frames.emplace_back(Time::now(), beat*0.5);
				if(stops.fired!=fired || (first && demo.first_hold))
				{
					if(!stop_end.raw())
						stop_start = before;
					stop_end = Time::now();
				}
				if(beat>=end_beat)
					break;
				if(beat>=seconds*2 && stop_end.raw()
					&& Time::now()>=stop_end+Time::TimeDelta(static_cast<std::int64_t>(after_stop*1e6)))
					break;
			}
			times.push_back(stop_end);
			times.push_back(Time::now());
			demo.get_source()->stop();
			marker_source.stop();
		}
		long onset = -1;
		rec.runs = recorded_stretches(onset);
		EXPECT_GE(onset, 0);
		auto sample = [&](const Time::TimeStamp& t) { return onset+std::lround((t-marked).raw()*rate/1e6); };
		rec.zero = sample(times[0]);
		rec.stop_end = sample(times[1]);
		rec.end = sample(times[2]);
		rec.stop_start = sample(stop_start);
		for(const auto& f: frames)
			rec.frames.emplace_back(sample(f.first), f.second);
		return rec;
	}
};

/// Waits, for three seconds at most, until the music's source has played that many buffers.
void wait_for_processed(RampDemo& demo, unsigned processed)
{
	auto deadline = std::chrono::steady_clock::now()+std::chrono::seconds(3);
	while(demo.get_source()->get_n_processed_buffers()<processed && std::chrono::steady_clock::now()<deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// No stretch of the music is heard twice.
void expect_no_replay(const std::vector<Stretch>& runs)
{
	for(std::size_t i = 1; i<runs.size(); ++i)
	{
		SCOPED_TRACE(runs[i].at);
		EXPECT_GT(runs[i].first, runs[i-1].last-32);
	}
}

/// Nothing heard twice, and the music heard from the seconds after the stop on plays where the
/// demo's clock stands, with no more than half of that time silent: a loaded machine's mixer
/// leaves gaps of its own, while music that never came back is silent throughout.
void expect_with_clock(const Recording& rec, double seconds)
{
	ASSERT_FALSE(rec.runs.empty());
	expect_no_replay(rec.runs);
	long from = rec.stop_end+std::lround(seconds*rate), heard = 0;
	for(const Stretch& r: rec.runs)
	{
		if(r.at+r.length<=from)
			continue;
		SCOPED_TRACE(r.at);
		EXPECT_NEAR(r.first-(r.at-rec.zero), 0, 0.05*rate);
		heard += r.at+r.length-std::max(r.at, from);
	}
	EXPECT_GT(heard, 0.5*(rec.end-from));
}

enum Where { START_UP, AFTER_RESEEK, ONE_QUEUED, TWO_QUEUED };

struct HeldRefill
{
	const char* name;
	Where where;
	double hold;
};

void PrintTo(const HeldRefill& c, std::ostream* os) { *os << c.name; }

class DemoHeldRefillTest: public DemoWaveTest, public testing::WithParamInterface<HeldRefill> { };

} // namespace

TEST_P(DemoHeldRefillTest, MusicIsWithTheClockASecondAfter)
{
	// On the wall clock; the refill is held after half a second of music, or at start-up.
	const HeldRefill& c = GetParam();
	RampDemo demo(view, resources);
	if(c.where==START_UP)
		demo.first_hold = c.hold;
	else if(c.where==AFTER_RESEEK)
		// Longer than the one second queued: the music is sought to the clock after it.
		stops.stops.emplace_back(1.0f, [&]{
			std::this_thread::sleep_for(std::chrono::milliseconds(1300));
			demo.ramp->hold_after_seek(c.hold);
		});
	else
		stops.stops.emplace_back(1.0f, [&]{
			wait_for_processed(demo, c.where==ONE_QUEUED ? 3 : 2);
			demo.ramp->hold_next_read(c.hold);
		});
	Recording rec = play(demo, 0, 0, 1.6);

	// From a second after the held refill on, the music heard is where the clock stands.
	expect_with_clock(rec, 1.0);
}

INSTANTIATE_TEST_SUITE_P(, DemoHeldRefillTest, testing::Values(
	HeldRefill{ "StartUp06", START_UP, 0.6 }, HeldRefill{ "StartUp15", START_UP, 1.5 },
	HeldRefill{ "AfterReseek06", AFTER_RESEEK, 0.6 }, HeldRefill{ "AfterReseek15", AFTER_RESEEK, 1.5 },
	HeldRefill{ "OneQueued06", ONE_QUEUED, 0.6 }, HeldRefill{ "OneQueued15", ONE_QUEUED, 1.5 },
	HeldRefill{ "TwoQueued06", TWO_QUEUED, 0.6 }, HeldRefill{ "TwoQueued15", TWO_QUEUED, 1.5 }),
	[](const testing::TestParamInfo<HeldRefill>& info) { return info.param.name; });

TEST_F(DemoWaveTest, MusicIsWithTheClockInTheFrameAfterAHeldRefill)
{
	// The refill with one buffer queued is held 0.6 s, and the next frame's update takes 0.7 s:
	// the music is mended in the frame of the refill, not a frame later.
	RampDemo demo(view, resources);
	stops.stops.emplace_back(1.0f, [&]{
		wait_for_processed(demo, 3);
		demo.ramp->hold_next_read(0.6);
	});
	stops.stops.emplace_back(1.05f, []{ std::this_thread::sleep_for(std::chrono::milliseconds(700)); });
	Recording rec = play(demo, 0, 0, 1.2);
	expect_with_clock(rec, 0.1);
}

namespace {

struct FixedStepStops
{
	const char* name;
	std::vector<float> beats;
	double seconds;
	// The refill after the stop waits for that many buffers left and holds its second read.
	unsigned queued_left;
};

void PrintTo(const FixedStepStops& c, std::ostream* os) { *os << c.name; }

class DemoFixedStepTest: public DemoWaveTest, public testing::WithParamInterface<FixedStepStops> { };

} // namespace

TEST_P(DemoFixedStepTest, MusicWaitsForThePicture)
{
	// 30 frames a second, the main loop stopped at the beats: the music at the end of a 3 s
	// timeline is the music at its end, and nothing was heard twice.
	const FixedStepStops& c = GetParam();
	RampDemo demo(view, resources);
	for(float beat: c.beats)
		stops.stops.emplace_back(beat, [&]{
			if(!c.queued_left)
			{
				std::this_thread::sleep_for(std::chrono::duration<double>(c.seconds));
				return;
			}
			wait_for_processed(demo, 4-c.queued_left);
			demo.ramp->hold_next_read(c.seconds, 1);
		});
	Recording rec = play(demo, 30, 3.0, 0);

	ASSERT_FALSE(rec.runs.empty());
	expect_no_replay(rec.runs);
	EXPECT_NEAR(rec.runs.back().last, 3.0*rate, 0.1*rate);
}

INSTANTIATE_TEST_SUITE_P(, DemoFixedStepTest, testing::Values(
	FixedStepStops{ "StopsShorterThanTheQueue", { 1, 2, 3, 4 }, 0.5, 0 },
	FixedStepStops{ "StopLongerThanTheQueue", { 2 }, 1.5, 0 },
	FixedStepStops{ "SecondReadOfARefillHeld", { 2 }, 0.6, 1 }),
	[](const testing::TestParamInfo<FixedStepStops>& info) { return info.param.name; });

namespace {

/// The music heard at a sample of the recording, in seconds of the music; false in silence.
bool music_at(const std::vector<Stretch>& runs, long sample, double& seconds)
{
	for(const Stretch& r: runs)
		if(sample>=r.at && sample<r.at+r.length)
		{
			seconds = (r.first+(sample-r.at))/rate;
			return true;
		}
	return false;
}

/// Every frame done from the sample on to the end of the music, but for those from the stop's
/// start to the seconds after its end, finds the music at its own clock; prints how far it was
/// off.
void expect_with_every_frame(const Recording& rec, long from, double settle, double end)
{
	ASSERT_FALSE(rec.runs.empty());
	expect_no_replay(rec.runs);
	double lowest = 1e9, highest = -1e9;
	unsigned checked = 0;
	for(const auto& f: rec.frames)
	{
		// The recording closes right after the last frame.
		if(f.first<from || f.second>end-0.05 || f.first>rec.end-0.1*rate
			|| (f.first>=rec.stop_start && f.first<rec.stop_end+settle*rate))
			continue;
		SCOPED_TRACE(testing::Message() << "frame of " << f.second << " s done at " << (f.first-rec.zero)/rate << " s");
		double heard = 0;
		EXPECT_TRUE(music_at(rec.runs, f.first, heard)) << "silent";
		if(!music_at(rec.runs, f.first, heard))
			continue;
		EXPECT_NEAR(heard, f.second, 0.05);
		lowest = std::min(lowest, heard-f.second);
		highest = std::max(highest, heard-f.second);
		++checked;
	}
	EXPECT_GT(checked, 0u);
	std::printf("music ahead of the picture by %.3f to %.3f s over %u frames\n", lowest, highest, checked);
}

struct Follow
{
	const char* name;
	float fps;
	// The main loop stops that long at the beat.
	float stop_beat;
	double stop;
};

void PrintTo(const Follow& c, std::ostream* os) { *os << c.name; }

class DemoFollowTest: public DemoWaveTest, public testing::WithParamInterface<Follow> { };

} // namespace

TEST_P(DemoFollowTest, MusicIsWithThePictureAtEveryFrame)
{
	// A 4.5 s timeline whose first frame takes a quarter of a second and whose main loop stops once:
	// from the frame after the first on, each frame finds the music at its clock, also after the
	// stop once the picture is back where the music went on to.
	const Follow& c = GetParam();
	RampDemo demo(view, resources);
	stops.stops.emplace_back(c.stop_beat, [&]{ std::this_thread::sleep_for(std::chrono::duration<double>(c.stop)); });
	first_frame = 0.25;
	Recording rec = play(demo, c.fps, 4.5, 0, 9.0f);
	// With a fixed step the music starts once the first frame is shown, and is with every frame
	// after it but those the output's next period comes too late for.
	long shown = rec.frames.front().first;
	if(c.fps)
	{
		ASSERT_FALSE(rec.runs.empty());
		EXPECT_GT(rec.runs.front().at, shown-0.1*rate) << "heard before the first frame";
	}
	// With a fixed step the picture stood while the queue played on; on the wall clock the
	// picture jumps.
	expect_with_every_frame(rec, shown+std::lround(0.1*rate), c.fps ? std::min(c.stop, 1.0)+0.15 : 0.15, 4.5);
}

INSTANTIATE_TEST_SUITE_P(, DemoFollowTest, testing::Values(
	Follow{ "Fps10", 10.0f, 4.0f, 1.5 }, Follow{ "Fps30", 30.0f, 4.0f, 1.5 },
	Follow{ "WallClock", 0.0f, 4.0f, 1.5 }),
	[](const testing::TestParamInfo<Follow>& info) { return info.param.name; });

TEST_F(DemoWaveTest, FixedStepMusicEndsWithTheTimelineAfterAStopInItsLastSecond)
{
	// The main loop stops 1.5 s half a second before the end of a 3 s timeline: what the queue
	// holds beyond the end is not heard.
	RampDemo demo(view, resources);
	stops.stops.emplace_back(5.0f, []{ std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
	Recording rec = play(demo, 30, 3.0, 0, 6.0f);
	ASSERT_FALSE(rec.runs.empty());
	expect_no_replay(rec.runs);
	EXPECT_LT(rec.runs.back().last, 3.05*rate);
	EXPECT_GT(rec.runs.back().last, 2.5*rate);
}

namespace {

/// Busy loops on every core the process may run on, so many a core, from construction to stop or
/// the end time.
class BusyLoops
{
private:
	std::atomic<bool> running{ true };
	std::vector<std::thread> threads;

public:
	BusyLoops(unsigned per_core, const Time::TimeStamp& end)
	{
		cpu_set_t cores;
		CPU_ZERO(&cores);
		sched_getaffinity(0, sizeof(cores), &cores);
		for(int core = 0; core<CPU_SETSIZE; ++core)
			if(CPU_ISSET(core, &cores))
				for(unsigned i = 0; i<per_core; ++i)
				{
					threads.emplace_back([this, end]{
						while(running.load(std::memory_order_relaxed) && Time::now()<end)
							continue;
					});
					cpu_set_t one;
					CPU_ZERO(&one);
					CPU_SET(core, &one);
					pthread_setaffinity_np(threads.back().native_handle(), sizeof(one), &one);
				}
	}
	~BusyLoops() { stop(); }

	void stop()
	{
		running = false;
		for(std::thread& t: threads)
			if(t.joinable())
				t.join();
	}
};

class DemoStarvedTest: public DemoWaveTest, public testing::WithParamInterface<float> { };

} // namespace

TEST_P(DemoStarvedTest, MusicComesBackAfterTheLoad)
{
	// Three busy loops on each of the process's cores for three seconds starve the mixer and the
	// main loop together, and the decoder's reads are slow meanwhile: the queue runs dry, and the
	// music is left behind unless brought forward.  From a second after the load ends every frame
	// finds the music at its clock, and nothing was heard twice.  Run alone; --gtest_repeat runs
	// it many times.
	RampDemo demo(view, resources);
	std::unique_ptr<BusyLoops> load;
	stops.stops.emplace_back(1.0f, [&]{
		demo.heavy_until = Time::now()+Time::TimeDelta(3000000);
		load = std::make_unique<BusyLoops>(3, demo.heavy_until);
	});
	stops.stops.emplace_back(7.0f, [&]{ load->stop(); });
	Recording rec = play(demo, GetParam(), 4.0, 1.6);
	expect_with_every_frame(rec, rec.zero+std::lround(rate), 1.0, 100.0);
}

INSTANTIATE_TEST_SUITE_P(, DemoStarvedTest, testing::Values(0.0f, 30.0f),
	[](const testing::TestParamInfo<float>& info) { return info.param ? "Fps30" : "WallClock"; });
