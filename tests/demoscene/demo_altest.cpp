#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "al/exceptions.h"
#include "al/sound_decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "core/time_utils.h"
#include "datafile/builtin_source.h"
#include "datafile/exceptions.h"
#include "datafile/parser.h"
#include "demoscene/demo.h"
#include "demoscene/sequencer_loader.h"
#include "demo_fixture.h"
#include "tests/gl/error_text.h"
#include "tests/al/al_test_context.h"
#include "tests/al/ogg_fixtures.h"
#include "tests/al/ramp_decoder.h"

using namespace Qor;
using namespace Qor::DemoScene;
using QorTest::error_text;

namespace {

/// Shows what the demo opened for its music.
class MusicDemo: public Demo
{
public:
	using Demo::Demo;

	AL::SoundDecoder* get_decoder() const { return music_decoder.get(); }
	AL::Streamer* get_streamer() const { return streamer.get(); }
	AL::Source* get_source() const { return music_source.get(); }
	/// Where the listener is in the music, in seconds.
	double get_music_time() const { return (music_origin+streamer->get_position()).raw()/1e6; }
};

/// A decoder past the point where nothing more can be decoded.
class BrokenDecoder: public AL::SoundDecoder
{
public:
	BrokenDecoder() { frequency = 44100; format = AL::MONO16; }

	void rewind() override { }
	void seek(unsigned) override { }
	unsigned read(char*, unsigned) override { throw AL::ogg_error("ov_read", -3); }
};

/// Keeps the timeline going: without a timed action left, its beat stands still.
class IdleAction: public Action
{
public:
	void validate() const override { }
};

/// Takes its time over each tick while told to, as a busy update does, and notes what the music
/// was doing as each update began.
class SlowAction: public Action
{
public:
	double seconds = 0;
	const MusicDemo* demo = nullptr;
	std::vector<AL::SourceState> music_states;
	/** When each tick began: the first is just after the demo's clock started. */
	std::vector<std::chrono::steady_clock::time_point> ticked;

	void validate() const override { }
	void tick(float, float) override
	{
		ticked.push_back(std::chrono::steady_clock::now());
		if(demo && demo->get_source())
			music_states.push_back(demo->get_source()->get_state());
		std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
	}
};

/// A ramp that counts the seeks made on it.
class CountedRamp: public QorTest::RampDecoder
{
public:
	unsigned seeks = 0;

	CountedRamp(): RampDecoder(8.0) { }

	void seek(unsigned offset) override
	{
		++seeks;
		RampDecoder::seek(offset);
	}
};

/// Plays a counted ramp for its music, whatever the file.
class RampMusicDemo: public MusicDemo
{
public:
	CountedRamp* ramp = nullptr;

	using MusicDemo::MusicDemo;

	bool is_music_held() const { return get_streamer()->is_held(); }
	/// Where the listener is in the music less where the picture is, in seconds.
	double get_music_ahead() { return get_music_time()-get_sequencer().get_current_beat()*60.0/120.0; }

protected:
	std::unique_ptr<AL::SoundDecoder> open_decoder(IO::Seekable&) override
	{
		auto decoder = std::make_unique<CountedRamp>();
		ramp = decoder.get();
		return decoder;
	}
};

unsigned bytes_left(AL::SoundDecoder& decoder)
{
	std::vector<char> buf(65536);
	unsigned total = 0;
	while(unsigned n = decoder.read(buf.data(), buf.size()))
		total += n;
	return total;
}

class DemoMusicTest: public testing::Test
{
protected:
	static std::string ogg;
	static std::string damaged;
	QorTest::SizedView view{ 300, 200 };
	QorTest::CameraCollection resources;
	DataFile::BuiltinSource files;
	IdleAction idle;

	static void SetUpTestSuite()
	{
		QorTest::ScratchDir dir;
		ogg = QorTest::make_ogg(dir, 44100, 1, 18);
		// Three blocks of flipped bytes: three damaged pages, far apart.
		damaged = ogg;
		for(unsigned tenth: { 3, 5, 7 })
			for(std::size_t i = damaged.size()*tenth/10; i<damaged.size()*tenth/10+16; ++i)
				damaged[i] ^= 0x5A;
	}

	void SetUp() override
	{
		QorTest::ALTestContext::get();
		files.add_object("music.ogg", ogg.data(), ogg.size());
		files.add_object("noise.ogg", "RIFF$\x08\0\0WAVE", 12);
		files.add_object("damaged.ogg", damaged.data(), damaged.size());
		files.add_object("ramp", "-", 1);
		resources.add_source(files);
	}

	/// What a streamer leaves of the file after playing it from the byte offset.
	unsigned reference_left(unsigned offset)
	{
		IO::Memory mem(ogg.data(), ogg.size());
		auto decoder = AL::SoundDecoder::open_io(mem);
		if(offset)
			decoder->seek(offset);
		AL::Source source;
		AL::Streamer streamer(source);
		streamer.play(*decoder);
		streamer.tick();
		return bytes_left(*decoder);
	}
};

std::string DemoMusicTest::ogg;
std::string DemoMusicTest::damaged;

class DemoOutputLagTest: public DemoMusicTest, public testing::WithParamInterface<float> { };

/// Voluntary context switches of each of the process's threads but the calling one.
std::map<long, long> thread_wakeups()
{
	std::map<long, long> wakeups;
	long self = syscall(SYS_gettid);
	DIR* dir = opendir("/proc/self/task");
	if(!dir)
		return wakeups;
	while(dirent* entry = readdir(dir))
	{
		long tid = std::atol(entry->d_name);
		if(tid<=0 || tid==self)
			continue;
		std::ifstream status(std::string("/proc/self/task/")+entry->d_name+"/status");
		for(std::string line; std::getline(status, line);)
			if(line.rfind("voluntary_ctxt_switches:", 0)==0)
				wakeups[tid] = std::atol(line.c_str()+24);
	}
	closedir(dir);
	return wakeups;
}

/// The output's mixer thread: the one that wakes most often, for every period it mixes; 0 when
/// none wakes regularly.
long mixer_thread()
{
	std::map<long, long> before = thread_wakeups();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	long mixer = 0, most = 4;
	for(const auto& t: thread_wakeups())
		if(before.count(t.first) && t.second-before[t.first]>most)
		{
			mixer = t.first;
			most = t.second-before[t.first];
		}
	return mixer;
}

/// Stops the thread that catches the signal for 0.12 s, as a busy machine stops a mixer.
void hold_up(int)
{
	timespec left{ 0, 120000000 };
	while(nanosleep(&left, &left)!=0)
		continue;
}

} // namespace

TEST_F(DemoMusicTest, MusicStartsAtTheCurrentBeat)
{
	// 16 s at 120 beats per minute is beat 32; the file is 44100 Hz mono of 2-byte samples.
	struct Case { std::int64_t seek_usec; unsigned offset; };
	for(Case c: { Case{ 0, 0 }, Case{ 16000000, 16*44100*2 } })
	{
		SCOPED_TRACE(c.seek_usec);
		MusicDemo demo(view, resources);
		demo.set_music("music.ogg");
		demo.enable_music();
		demo.seek(Time::TimeDelta(c.seek_usec));
		EXPECT_EQ(demo.get_decoder(), nullptr);
		demo.tick();
		ASSERT_NE(demo.get_decoder(), nullptr);
		EXPECT_EQ(bytes_left(*demo.get_decoder()), reference_left(c.offset));
	}
	EXPECT_NE(reference_left(0), reference_left(16*44100*2));
}

TEST_F(DemoMusicTest, FixedStepMusicStartsWithTheSecondFrameWhereThePictureIs)
{
	// Three seconds a tick, ticked at once: the music waits for the first frame, then starts where
	// the picture stands, and goes on there after it played out.
	MusicDemo demo(view, resources);
	demo.set_music("music.ogg");
	demo.enable_music();
	demo.get_sequencer().add_action(idle, 0.0f, 100.0f);
	demo.set_fixed_fps(1.0f/3);
	demo.tick();
	EXPECT_NE(demo.get_source()->get_state(), AL::PLAYING);
	// Two seconds of mono a queue: three seconds on, the music is sought, then moved on through
	// the queue.
	for(double second: { 3.0, 6.0 })
	{
		SCOPED_TRACE(second);
		demo.tick();
		EXPECT_EQ(demo.get_source()->get_state(), AL::PLAYING);
		EXPECT_NEAR(demo.get_music_time(), second, 0.01);
		demo.get_source()->stop();
	}
}

TEST_F(DemoMusicTest, MusicErrorsLeaveTheFirstTickNamingTheFile)
{
	// Music named by set_music, or by line 2 of a sequence file.
	struct Row { const char* name; bool from_file; const char* text; };
	const Row rows[] = {
		{ "absent.ogg", false, "absent.ogg" },
		{ "noise.ogg", false, "noise.ogg: Qor::AL::unsupported_sound (52 49 46 46 24 08 00 00)" },
		{ "absent.ogg", true, "test.demo:2: Qor::IO::file_not_found (absent.ogg)" },
		{ "noise.ogg", true, "noise.ogg: Qor::AL::unsupported_sound (52 49 46 46 24 08 00 00)\n"
			"test.demo:2: Referenced here" },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		MusicDemo demo(view, resources);
		if(r.from_file)
		{
			std::string text = std::string("bpm 120;\nmusic \"")+r.name+"\";\n";
			IO::Memory mem(text.data(), text.size());
			DataFile::Parser parser(mem, "test.demo");
			Sequencer::Loader loader(demo.get_sequencer(), demo);
			loader.load(parser);
		}
		else
			demo.set_music(r.name);
		demo.enable_music();
		if(!r.from_file && r.name==std::string("absent.ogg"))
			EXPECT_EQ(error_text<IO::file_not_found>([&]{ demo.tick(); }), r.text);
		else
			EXPECT_EQ(error_text<DataFile::data_error>([&]{ demo.tick(); }), r.text);
	}
}

TEST_F(DemoMusicTest, SilentWithoutNameOrWithoutEnabling)
{
	MusicDemo unnamed(view, resources);
	unnamed.enable_music();
	EXPECT_NE(unnamed.get_streamer(), nullptr);
	unnamed.tick();
	EXPECT_EQ(unnamed.get_decoder(), nullptr);

	MusicDemo disabled(view, resources);
	disabled.set_music("music.ogg");
	disabled.tick();
	EXPECT_EQ(disabled.get_streamer(), nullptr);
	EXPECT_EQ(disabled.get_decoder(), nullptr);
}

TEST_F(DemoMusicTest, DamagedMusicPlaysOnWithOneWarning)
{
	MusicDemo demo(view, resources);
	demo.set_music("damaged.ogg");
	demo.enable_music();
	demo.get_sequencer().add_action(idle, 0.0f, 100.0f);
	// Half a second a tick: the music, picked up at the timeline's time, runs through the file.
	demo.set_fixed_fps(2.0f);
	testing::internal::CaptureStderr();
	demo.tick();
	ASSERT_NE(demo.get_decoder(), nullptr);
	// Every tick finds the queue played out, so each one decodes.
	for(int i = 0; i<100 && !demo.get_decoder()->eof(); ++i)
	{
		demo.get_source()->stop();
		demo.tick();
	}
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(demo.get_decoder()->eof());
	EXPECT_EQ(err, "Warning: Skipped damaged data in music damaged.ogg (ov_read: Missing or corrupt data)\n");
}

TEST_F(DemoMusicTest, UndecodableMusicStopsAndTheDemoGoesOn)
{
	MusicDemo demo(view, resources);
	demo.set_music("music.ogg");
	demo.enable_music();
	demo.tick();
	BrokenDecoder broken;
	demo.get_source()->stop();
	EXPECT_THROW(demo.get_streamer()->play(broken), AL::ogg_error);

	testing::internal::CaptureStderr();
	demo.tick();
	demo.tick();
	std::string err = testing::internal::GetCapturedStderr();
	// Once given up, later ticks read nothing and say nothing.
	EXPECT_EQ(err, "Warning: Skipped damaged data in music music.ogg (ov_read: Missing or corrupt data)\n"
		"Warning: Music stopped, music.ogg cannot be decoded further (ov_read: Missing or corrupt data)\n");
}

TEST_F(DemoMusicTest, MusicPlaysBeforeTheFirstUpdate)
{
	// A slow first update must not hold the music back: it plays from the frame that queued it.
	MusicDemo demo(view, resources);
	demo.set_music("music.ogg");
	demo.enable_music();
	SlowAction slow;
	slow.demo = &demo;
	slow.seconds = 0.2;
	demo.get_sequencer().add_action(slow, 0.0f, 100.0f);
	demo.tick();
	ASSERT_FALSE(slow.music_states.empty());
	EXPECT_EQ(slow.music_states.front(), AL::PLAYING);
}

TEST_F(DemoMusicTest, StarvedMusicGoesOnWhereTheClockIsAfterASlowUpdate)
{
	// On the wall clock, a frame whose update outlasts the two seconds queued finds the music
	// played out.
	using Clock = std::chrono::steady_clock;
	MusicDemo demo(view, resources);
	demo.set_music("music.ogg");
	demo.enable_music();
	SlowAction slow;
	demo.get_sequencer().add_action(slow, 0.0f, 100.0f);
	demo.tick();
	// The clock starts once the music has opened, which a loaded machine makes take a while.
	ASSERT_FALSE(slow.ticked.empty());
	Clock::time_point opened = slow.ticked.front();
	slow.seconds = 2.1;
	Clock::time_point stalled = Clock::now();
	demo.tick();
	Clock::time_point done = Clock::now();
	EXPECT_EQ(demo.get_source()->get_state(), AL::PLAYING);

	// The music was brought to where the clock stood after the update.
	double at = demo.get_streamer()->get_position().raw()/1e6;
	auto seconds = [&](Clock::time_point t) { return std::chrono::duration<double>(t-opened).count(); };
	EXPECT_GT(at, seconds(stalled)+2.09);
	EXPECT_LT(at, seconds(done)+0.01);
}

TEST_F(DemoMusicTest, MusicTheOutputDoesNotPlayIsToldOnce)
{
	// The output's mixer stands still: every frame moves the music on to the picture, and none of
	// it plays; after five seconds of that the demo says so, once.
	MusicDemo demo(view, resources);
	demo.set_music("music.ogg");
	demo.enable_music();
	demo.get_sequencer().add_action(idle, 0.0f, 100.0f);
	ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
	alcDevicePauseSOFT(device);
	testing::internal::CaptureStderr();
	for(auto end = std::chrono::steady_clock::now()+std::chrono::milliseconds(6500); std::chrono::steady_clock::now()<end;)
	{
		demo.tick();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	std::string err = testing::internal::GetCapturedStderr();
	alcDeviceResumeSOFT(device);
	EXPECT_EQ(err, "Warning: Music music.ogg does not play, the sound output stands still\n");
}

TEST_P(DemoOutputLagTest, MusicTheOutputLeftBehindIsMovedOnThroughTheQueue)
{
	// The output stands still for 0.3 s while the picture goes on: the music, that far behind
	// once the output goes on, is moved through what is queued, with nothing sought.
	RampMusicDemo demo(view, resources);
	demo.set_music("ramp");
	demo.enable_music();
	demo.get_sequencer().add_action(idle, 0.0f, 100.0f);
	if(GetParam())
		demo.set_fixed_fps(GetParam());
	ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
	bool paused = false, resumed = false;
	for(float beat = 0.0f; beat<2.6f;)
	{
		if(GetParam())
			while(Time::now()<demo.get_next_frame())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		demo.tick();
		beat = demo.get_sequencer().get_current_beat();
		if(!paused && beat>=0.6f)
		{
			alcDevicePauseSOFT(device);
			paused = true;
		}
		else if(paused && !resumed && beat>=1.2f)
		{
			alcDeviceResumeSOFT(device);
			resumed = true;
		}
	}
	EXPECT_NEAR(demo.get_music_ahead(), 0.0, 0.06);
	EXPECT_EQ(demo.ramp->seeks, 0u);
}

INSTANTIATE_TEST_SUITE_P(, DemoOutputLagTest, testing::Values(0.0f, 30.0f),
	[](const testing::TestParamInfo<float>& info) { return info.param ? "Fps30" : "WallClock"; });

TEST_F(DemoMusicTest, MusicOfAMixerHeldUpBrieflyIsLeftToCatchUp)
{
	// The mixer's thread stops twice for 0.12 s and then mixes what it owes at once: music moved
	// on meanwhile would be ahead after that, with a stretch skipped, and held.
	long mixer = mixer_thread();
	if(!mixer)
		GTEST_SKIP() << "no thread wakes for the mixer";
	struct sigaction action{}, previous{};
	action.sa_handler = hold_up;
	sigaction(SIGUSR2, &action, &previous);
	RampMusicDemo demo(view, resources);
	demo.set_music("ramp");
	demo.enable_music();
	demo.get_sequencer().add_action(idle, 0.0f, 100.0f);
	unsigned sent = 0;
	bool held = false;
	double highest = -1.0;
	for(float beat = 0.0f; beat<2.4f;)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		demo.tick();
		beat = demo.get_sequencer().get_current_beat();
		held = held || demo.is_music_held();
		if(sent)
			highest = std::max(highest, demo.get_music_ahead());
		if(sent<2 && beat>=0.8f*(sent+1) && syscall(SYS_tgkill, getpid(), mixer, SIGUSR2)==0)
			++sent;
	}
	sigaction(SIGUSR2, &previous, nullptr);
	EXPECT_EQ(sent, 2u);
	EXPECT_FALSE(held);
	EXPECT_LT(highest, 0.05);
	EXPECT_NEAR(demo.get_music_ahead(), 0.0, 0.05);
}
