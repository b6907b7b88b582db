// Plays through OpenAL's wave-file driver (ALSOFT_CONF) and measures the recording.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "al/context.h"
#include "al/device.h"
#include "al/source.h"
#include "al/sound_decoder.h"
#include "al/streamer.h"
#include "core/io/memory.h"
#include "ogg_fixtures.h"
#include "ramp_decoder.h"

using namespace Qor;
using namespace Qor::AL;

namespace {

struct Stats
{
	double seconds = 0;
	double rms = 0;
	unsigned crossings = 0;
	double longest_gap_ms = 0;
};

/// Streams a mono 440 Hz clip, ticking every 20 ms until it has played, and measures the recording.
Stats play_and_measure(double seconds)
{
	QorTest::ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 44100, 1, seconds);
	IO::Memory mem(ogg.data(), ogg.size());
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);
	{
		// Closing the device finishes the wave file.
		Device device;
		Context context(device);
		Source source;
		Streamer streamer(source);
		streamer.play(*decoder);
		auto deadline = std::chrono::steady_clock::now()+std::chrono::duration<double>(seconds+3);
		do
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			streamer.tick();
		}
		while((source.get_state()==PLAYING || source.get_n_queued_buffers()) && std::chrono::steady_clock::now()<deadline);
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}

	std::string command = std::string(QOR_PYTHON " " QOR_WAVE_STATS " ")+QOR_WAVE_OUT;
	FILE* pipe = popen(command.c_str(), "r");
	Stats stats;
	if(pipe)
	{
		if(std::fscanf(pipe, "%lf %lf %u %lf", &stats.seconds, &stats.rms, &stats.crossings, &stats.longest_gap_ms)!=4)
			ADD_FAILURE() << "no stats from " << command;
		pclose(pipe);
	}
	return stats;
}

} // namespace

TEST(StreamerWaveTest, ClipComesOutWhole)
{
	Stats stats = play_and_measure(3.0);
	EXPECT_NEAR(stats.seconds, 3.0, 0.02);
	EXPECT_NEAR(stats.crossings, 2*440*3, 10);
	EXPECT_LT(stats.longest_gap_ms, 2.0);
	// A half-amplitude sine has an RMS of 0.354; panning a mono source lowers it a little.
	EXPECT_GT(stats.rms, 0.2);
	EXPECT_LT(stats.rms, 0.4);
}

TEST(StreamerWaveTest, ClipShorterThanAChunkIsHeard)
{
	Stats stats = play_and_measure(0.1);
	EXPECT_NEAR(stats.seconds, 0.1, 0.01);
	EXPECT_NEAR(stats.crossings, 2*44, 4);
}

namespace {

using Clock = std::chrono::steady_clock;

/// The left channel of the recording, as sox reads it.
std::vector<float> recorded_left()
{
	std::vector<float> left;
	std::string command = std::string("sox -V1 ")+QOR_WAVE_OUT+" -t f32 -r 44100 -c 2 -";
	FILE* pipe = popen(command.c_str(), "r");
	if(!pipe)
		return left;
	float frame[2];
	while(std::fread(frame, sizeof(frame), 1, pipe)==1)
		left.push_back(frame[0]);
	pclose(pipe);
	return left;
}

/// A stretch of the recording without silence: where it starts, and which frames of the ramp it
/// plays at its start and its end.
struct Stretch
{
	long at;
	long length;
	long first;
	long last;
};

/// The audible runs of a recording of a ramp that starts at its first frame.  The gain comes from
/// a line fitted over the first half second after the onset.
std::vector<Stretch> ramp_stretches(const std::vector<float>& left)
{
	using QorTest::RampDecoder;
	const float silence = 0.005f;
	std::vector<Stretch> runs;
	long onset = 0;
	long n = static_cast<long>(left.size());
	while(onset<n && std::fabs(left[onset])<silence)
		++onset;
	const long fit_from = onset+100, fit_to = onset+22050;
	if(fit_to>=n)
		return runs;
	double sx = 0, sy = 0, sxx = 0, sxy = 0, count = fit_to-fit_from;
	for(long i = fit_from; i<fit_to; ++i)
	{
		sx += i;
		sy += left[i];
		sxx += static_cast<double>(i)*i;
		sxy += i*static_cast<double>(left[i]);
	}
	double step = (count*sxy-sx*sy)/(count*sxx-sx*sx)*RampDecoder::frames_per_step;
	auto frame_of = [&](long i) {
		return std::lround((left[i]/step-RampDecoder::first_value+0.5)*RampDecoder::frames_per_step);
	};
	for(long i = onset; i<n; )
	{
		long end = i;
		while(end<n && std::fabs(left[end])>=silence)
			++end;
		// The ends of a run may be faded.
		if(end-i>200)
			runs.push_back(Stretch{ i, end-i, frame_of(i+50)-50, frame_of(end-51)+50 });
		i = end;
		while(i<n && std::fabs(left[i])<silence)
			++i;
	}
	return runs;
}

} // namespace

TEST(StreamerWaveTest, UnderrunDuringARefillNeverReplays)
{
	// The owner ticks every 20 ms, once with its refill held until the queue has played out, and
	// seeks the ramp to the time since it started when the streamer reports itself starved.
	QorTest::RampDecoder decoder(8.0);
	long sought = -1;
	{
		Device device;
		Context context(device);
		Source source;
		Streamer streamer(source);
		streamer.play(decoder);
		streamer.tick();
		Clock::time_point started = Clock::now();
		for(int i = 0; i<40; ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			streamer.tick();
		}
		while(source.get_n_processed_buffers()<3 && Clock::now()<started+std::chrono::seconds(5))
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		decoder.hold_next_read(0.5);
		streamer.tick();
		EXPECT_TRUE(streamer.is_starved());
		if(streamer.is_starved())
		{
			sought = std::lround(std::chrono::duration<double>(Clock::now()-started).count()*44100);
			decoder.seek(static_cast<unsigned>(sought*4));
			streamer.play(decoder);
			streamer.tick();
		}
		for(int i = 0; i<50; ++i)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			streamer.tick();
		}
	}

	// One stretch from the start, a gap, and one stretch from where the owner sought, each
	// played straight through.
	std::vector<Stretch> runs = ramp_stretches(recorded_left());
	ASSERT_EQ(runs.size(), 2u);
	const long slack = 32;
	for(const Stretch& r: runs)
	{
		SCOPED_TRACE(r.at);
		EXPECT_NEAR(r.last-r.first, r.length-1, slack);
	}
	EXPECT_NEAR(runs[0].first, 0, slack);
	EXPECT_NEAR(runs[1].first, sought, slack);
	EXPECT_GT(runs[1].first, runs[0].last);
	// And sought where the clock stands: as far into the ramp as the recording has moved on.
	EXPECT_NEAR(runs[1].first-runs[0].first, runs[1].at-runs[0].at, 0.05*44100);
}
