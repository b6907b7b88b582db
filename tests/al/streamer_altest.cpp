#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <AL/al.h>
#include <gtest/gtest.h>
#include "al/exceptions.h"
#include "al/source.h"
#include "al/sound_decoder.h"
#include "al/streamer.h"
#include "core/io/memory.h"
#include "al_test_context.h"
#include "ogg_fixtures.h"
#include "ramp_decoder.h"

using namespace Qor;
using namespace Qor::AL;

namespace {

/// An Ogg clip in memory with its decoder.
struct Clip
{
	std::string ogg;
	IO::Memory mem;
	std::unique_ptr<SoundDecoder> decoder;

	Clip(const QorTest::ScratchDir& dir, unsigned rate, unsigned channels, double seconds):
		ogg(QorTest::make_ogg(dir, rate, channels, seconds)),
		mem(ogg.data(), ogg.size()),
		decoder(SoundDecoder::open_io(mem))
	{ }
};

class StreamerTest: public testing::Test
{
protected:
	QorTest::ScratchDir dir;

	void SetUp() override
	{
		QorTest::ALTestContext::get();
		alGetError();
	}

	void TearDown() override
	{
		EXPECT_EQ(alGetError(), AL_NO_ERROR);
	}
};

} // namespace

TEST_F(StreamerTest, ChunksAreAboutASecondOfFrames)
{
	struct Row { unsigned rate; unsigned chunk; };
	const Row rows[] = { { 44100, 44096 }, { 48000, 48000 } };
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.rate);
		Clip clip(dir, r.rate, 2, 1.5);
		Source source;
		Streamer streamer(source);
		streamer.play(*clip.decoder);
		EXPECT_EQ(source.get_n_queued_buffers(), 4u);
		EXPECT_EQ(source.get_state(), INITIAL);

		// Four whole chunks were taken from the decoder: it continues at byte 4 chunks.
		std::string next(64, 0);
		next.resize(clip.decoder->read(next.data(), next.size()));
		clip.decoder->seek(4*r.chunk);
		std::string expected(64, 0);
		expected.resize(clip.decoder->read(expected.data(), expected.size()));
		EXPECT_EQ(next, expected);
		clip.decoder->seek(4*r.chunk-16);
		expected.resize(64);
		expected.resize(clip.decoder->read(expected.data(), expected.size()));
		EXPECT_NE(next, expected);
	}
}

TEST_F(StreamerTest, StartsOnTheNextTickAndStaysPaused)
{
	Clip clip(dir, 44100, 2, 3.0);
	Source source;
	Streamer streamer(source);
	streamer.play(*clip.decoder);
	EXPECT_EQ(source.get_state(), INITIAL);
	EXPECT_EQ(streamer.get_position(), Time::zero);
	streamer.tick();
	EXPECT_EQ(source.get_state(), PLAYING);
	EXPECT_EQ(source.get_n_queued_buffers(), 4u);

	source.pause();
	for(int i = 0; i<3; ++i)
	{
		streamer.tick();
		EXPECT_EQ(source.get_state(), PAUSED);
		EXPECT_EQ(source.get_n_queued_buffers(), 4u);
	}
}

TEST_F(StreamerTest, DestructionWithQueuedBuffersIsClean)
{
	Clip clip(dir, 44100, 1, 3.0);
	Source source;
	{
		Streamer streamer(source);
		streamer.play(*clip.decoder);
		streamer.tick();
		ASSERT_EQ(source.get_n_queued_buffers(), 4u);
	}
	EXPECT_EQ(source.get_state(), STOPPED);
	EXPECT_EQ(source.get_n_queued_buffers(), 0u);
}

TEST_F(StreamerTest, ShortClipsStartWithoutTheDecoder)
{
	// A clip shorter than a chunk, and one of exactly two chunks (2 x 44096 bytes of mono).
	struct Row { double seconds; unsigned n_buffers; };
	const Row rows[] = { { 0.1, 1 }, { 88192.0/88200, 2 } };
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.seconds);
		Clip clip(dir, 44100, 1, r.seconds);
		Source source;
		Streamer streamer(source);
		streamer.play(*clip.decoder);
		EXPECT_TRUE(clip.decoder->eof());
		EXPECT_EQ(source.get_n_queued_buffers(), r.n_buffers);
		EXPECT_EQ(source.get_state(), INITIAL);
		EXPECT_EQ(streamer.get_position(), Time::zero);
		streamer.tick();
		EXPECT_EQ(source.get_state(), PLAYING);
	}
}

TEST_F(StreamerTest, StopForgetsUnstartedBuffers)
{
	Clip clip(dir, 44100, 1, 0.1);
	Source source;
	Streamer streamer(source);
	streamer.play(*clip.decoder);
	streamer.stop();
	streamer.tick();
	EXPECT_NE(source.get_state(), PLAYING);
}

TEST_F(StreamerTest, DecoderErrorsLeaveTheStreamerUsable)
{
	Clip clip(dir, 44100, 2, 10.0);
	std::string damaged = clip.ogg;
	for(std::size_t i = damaged.size()*6/10; i<damaged.size()*6/10+64; ++i)
		damaged[i] ^= 0x5A;
	IO::Memory mem(damaged.data(), damaged.size());
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);

	Source source;
	Streamer streamer(source);
	bool failed = false;
	streamer.play(*decoder);
	for(int i = 0; i<40 && !failed; ++i)
	{
		try
		{
			// Pretend the queue played out so that every tick reads.
			source.stop();
			streamer.tick();
		}
		catch(const ogg_error& e)
		{
			EXPECT_STREQ(e.what(), "ov_read: Missing or corrupt data");
			failed = true;
		}
	}
	ASSERT_TRUE(failed);
	// The decoder stays set; the next tick reads past the hole.
	source.stop();
	streamer.tick();
	EXPECT_GT(source.get_n_queued_buffers(), 0u);
}

TEST_F(StreamerTest, DrainedQueueRestartsOnTheNextTick)
{
	// A stopped source counts every queued buffer as processed: the refill of a drained queue has
	// to start before the next tick unqueues it.  Mid-stream, and at the end of the stream, where
	// the refill drops the decoder.
	struct Row { double seconds; bool keeps_decoder; };
	const Row rows[] = { { 3.0, true }, { 1.5, false } };
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.seconds);
		Clip clip(dir, 44100, 2, r.seconds);
		Source source;
		Streamer streamer(source);
		streamer.play(*clip.decoder);
		EXPECT_FALSE(streamer.is_starved());
		streamer.tick();
		ASSERT_EQ(source.get_state(), PLAYING);

		// As when the queue plays out during a stall.
		source.stop();
		EXPECT_TRUE(streamer.is_starved());
		streamer.tick();
		EXPECT_EQ(clip.decoder->eof(), !r.keeps_decoder);
		EXPECT_FALSE(streamer.is_starved());
		unsigned refilled = source.get_n_queued_buffers();
		EXPECT_GT(refilled, 0u);

		streamer.tick();
		EXPECT_EQ(source.get_state(), PLAYING);
		EXPECT_EQ(source.get_n_queued_buffers(), refilled);
	}
}

TEST_F(StreamerTest, StoppedOrPausedIsNotStarved)
{
	Clip clip(dir, 44100, 2, 3.0);
	Source source;
	Streamer streamer(source);
	streamer.play(*clip.decoder);
	streamer.tick();
	source.pause();
	EXPECT_FALSE(streamer.is_starved());
	streamer.stop();
	EXPECT_FALSE(streamer.is_starved());
}

TEST_F(StreamerTest, PlayAfterStarvationCountsFromTheNewStart)
{
	Clip clip(dir, 44100, 2, 3.0);
	Source source;
	Streamer streamer(source);
	streamer.play(*clip.decoder);
	streamer.tick();
	source.stop();
	ASSERT_TRUE(streamer.is_starved());

	clip.decoder->seek(0);
	streamer.play(*clip.decoder);
	EXPECT_EQ(streamer.get_position(), Time::zero);
	EXPECT_EQ(source.get_n_queued_buffers(), 4u);
}

TEST_F(StreamerTest, UnderrunDuringARefillDropsWhatWasHeard)
{
	QorTest::RampDecoder decoder(8.0);
	Source source;
	Streamer streamer(source);
	streamer.play(decoder);
	streamer.tick();
	ASSERT_EQ(source.get_state(), PLAYING);
	// The last of four quarter-second buffers plays; the refill is held until it has played out.
	auto deadline = std::chrono::steady_clock::now()+std::chrono::seconds(3);
	while(source.get_n_processed_buffers()<3 && std::chrono::steady_clock::now()<deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	ASSERT_EQ(source.get_n_processed_buffers(), 3u);
	decoder.hold_next_read(0.5);
	streamer.tick();

	// Not started again from the head, where the buffer just heard still was; the three queued
	// after it stopped wait for a seek or the next tick.
	EXPECT_TRUE(streamer.is_starved());
	EXPECT_EQ(source.get_state(), STOPPED);
	EXPECT_EQ(source.get_n_queued_buffers(), 3u);
	streamer.tick();
	EXPECT_FALSE(streamer.is_starved());
	EXPECT_EQ(source.get_state(), PLAYING);
	EXPECT_EQ(source.get_n_queued_buffers(), 4u);
	// The four heard buffers are counted once each.
	EXPECT_NEAR(static_cast<double>(streamer.get_position().raw()), 4*44096/4/44100.0*1e6, 50000);
}

TEST_F(StreamerTest, LengthEndsTheStreamThere)
{
	// 0.6 s: two full quarter-second buffers and a short one, then the stream has ended.
	QorTest::RampDecoder decoder(8.0);
	Source source;
	Streamer streamer(source);
	streamer.play(decoder, Time::TimeDelta(600000));
	EXPECT_FALSE(streamer.is_streaming());
	EXPECT_EQ(source.get_n_queued_buffers(), 3u);
	EXPECT_EQ(decoder.get_frame(), 26460u);
}

TEST_F(StreamerTest, AdvanceMovesThroughTheQueueOnly)
{
	auto seconds = [](const Streamer& s) { return s.get_position().raw()/1e6; };
	for(bool started: { false, true })
	{
		SCOPED_TRACE(started);
		QorTest::RampDecoder decoder(8.0);
		Source source;
		Streamer streamer(source);
		streamer.hold(!started);
		streamer.play(decoder);
		streamer.tick();
		ASSERT_EQ(source.get_state(), started ? PLAYING : INITIAL);
		double before = seconds(streamer);
		// The one second queued holds half a second more, not a second.
		EXPECT_TRUE(streamer.advance(Time::TimeDelta(500000)));
		EXPECT_NEAR(seconds(streamer), before+0.5, 0.03);
		EXPECT_FALSE(streamer.advance(Time::TimeDelta(600000)));
		EXPECT_NEAR(seconds(streamer), before+0.5, 0.03);
		// Held, it starts there; nothing was decoded for the move.
		streamer.hold(false);
		EXPECT_EQ(source.get_state(), PLAYING);
		EXPECT_GE(source.get_offset(), 0.49*44100*4);
		EXPECT_EQ(decoder.get_frame(), 4*44096/4u);
	}
}
