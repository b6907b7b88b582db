#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "al/exceptions.h"
#include "al/sound_decoder.h"
#include "al/source.h"
#include "al/streamer.h"
#include "core/io/exceptions.h"
#include "core/io/memory.h"
#include "datafile/builtin_source.h"
#include "demoscene/demo.h"
#include "demo_fixture.h"
#include "tests/gl/error_text.h"
#include "tests/al/al_test_context.h"
#include "tests/al/ogg_fixtures.h"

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
	QorTest::SizedView view{ 300, 200 };
	QorTest::CameraCollection resources;
	DataFile::BuiltinSource files;

	static void SetUpTestSuite()
	{
		QorTest::ScratchDir dir;
		ogg = QorTest::make_ogg(dir, 44100, 1, 18);
	}

	void SetUp() override
	{
		QorTest::ALTestContext::get();
		files.add_object("music.ogg", ogg.data(), ogg.size());
		files.add_object("noise.ogg", "RIFF$\x08\0\0WAVE", 12);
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

TEST_F(DemoMusicTest, MusicErrorsLeaveTheFirstTick)
{
	MusicDemo absent(view, resources);
	absent.set_music("absent.ogg");
	absent.enable_music();
	EXPECT_EQ(error_text<IO::file_not_found>([&]{ absent.tick(); }), "absent.ogg");

	MusicDemo noise(view, resources);
	noise.set_music("noise.ogg");
	noise.enable_music();
	EXPECT_EQ(error_text<AL::unsupported_sound>([&]{ noise.tick(); }), "52 49 46 46 24 08 00 00");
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
