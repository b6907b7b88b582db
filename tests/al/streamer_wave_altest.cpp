// Plays through OpenAL's wave-file driver (ALSOFT_CONF) and measures the recording.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "al/context.h"
#include "al/device.h"
#include "al/source.h"
#include "al/sound_decoder.h"
#include "al/streamer.h"
#include "core/io/memory.h"
#include "ogg_fixtures.h"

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
