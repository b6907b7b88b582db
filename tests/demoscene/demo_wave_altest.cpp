// The demo's music played in real time through OpenAL's wave-file driver (ALSOFT_CONF): a ramp
// whose every sample tells where in the music the listener is.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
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

/// Plays a ramp for its music, its first read held up as told.
class RampDemo: public Demo
{
public:
	RampDecoder* ramp = nullptr;
	double first_hold = 0;

	using Demo::Demo;

	const Time::TimeStamp& get_last_tick() const { return last_tick; }
	AL::Source* get_source() const { return music_source.get(); }

protected:
	std::unique_ptr<AL::SoundDecoder> open_decoder(IO::Seekable&) override
	{
		auto decoder = std::make_unique<RampDecoder>(8.0);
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

	void validate() const override { }
	void tick(float, float) override
	{
		for(auto& s: stops)
			if(s.second && demo->get_sequencer().get_current_beat()>=s.first)
			{
				s.second();
				s.second = nullptr;
				stopped = true;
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
	long stop_end = 0;
	long end = 0;
};

class DemoWaveTest: public testing::Test
{
protected:
	QorTest::SizedView view{ 300, 200 };
	QorTest::CameraCollection resources;
	DataFile::BuiltinSource files;
	StopAction stops;

	void SetUp() override
	{
		files.add_object("ramp", "-", 1);
		resources.add_source(files);
	}

	/// Ticks the demo, every 10 ms on the wall clock or when a frame is due with a fixed step,
	/// until its clock has reached the seconds and the wall clock stands the seconds after past
	/// the stop.
	Recording play(RampDemo& demo, float fps, double seconds, double after_stop)
	{
		Recording rec;
		Time::TimeStamp marked;
		std::vector<Time::TimeStamp> times;
		stops.demo = &demo;
		demo.set_music("ramp");
		demo.get_sequencer().add_action(stops, 0.0f, 100.0f);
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
				bool stopped = stops.stopped;
				demo.tick();
				if(first)
					times.push_back(demo.get_last_tick());
				if(stops.stopped!=stopped || (first && demo.first_hold))
					stop_end = Time::now();
				if(demo.get_sequencer().get_current_beat()>=seconds*2 && stop_end.raw()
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
