/*
 * Exercises the OpenAL wrapper classes against the library itself: moving sources, buffers,
 * devices and contexts, queueing buffers on a source, and loading a sound embedded as base64 in a
 * data file. The fixture obtains the shared test context and clears pending errors before a test,
 * then expects no error afterwards, so a wrong OpenAL call inside a wrapper fails a test even
 * where no expectation mentions it.
 */
#include <string>
#include <utility>
#include <vector>
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include "al/buffer.h"
#include "al/context.h"
#include "al/device.h"
#include "al/source.h"
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "al_test_context.h"
#include "ogg_fixtures.h"

using namespace Qor;
using namespace Qor::AL;

namespace {

class WrappersTest: public testing::Test
{
protected:
	void SetUp() override
	{
		QorTest::ALTestContext::get();
		// alGetError returns the pending error and resets it, so TearDown sees only errors raised
		// since this point.
		alGetError();
	}

	void TearDown() override
	{
		EXPECT_EQ(alGetError(), AL_NO_ERROR);
	}
};

// Packs three bytes into 24 bits and emits four six-bit digits. Digit j is real only while
// i+j<=size: a lone last byte gives two digits and "==", two bytes give three digits and "=".
std::string base64(const std::string& data)
{
	static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string text;
	for(std::size_t i = 0; i<data.size(); i += 3)
	{
		unsigned v = static_cast<unsigned char>(data[i])<<16;
		if(i+1<data.size())
			v |= static_cast<unsigned char>(data[i+1])<<8;
		if(i+2<data.size())
			v |= static_cast<unsigned char>(data[i+2]);
		for(std::size_t j = 0; j<4; ++j)
			text += (i+j<=data.size() ? digits[(v>>(18-6*j))&63] : '=');
	}
	return text;
}

} // namespace

TEST_F(WrappersTest, MovedFromNamesAreReleasedOnce)
{
	unsigned source_id = 0;
	unsigned buffer_id = 0;
	{
		Source s1;
		source_id = s1.get_id();
		ASSERT_TRUE(alIsSource(source_id));
		Buffer b1;
		buffer_id = b1.get_id();
		short sample = 0;
		b1.data(MONO16, &sample, 2, 8000);
		{
			Source s2(std::move(s1));
			Buffer b2(std::move(b1));
			EXPECT_EQ(s1.get_id(), 0u);
			EXPECT_EQ(b1.get_id(), 0u);
			EXPECT_EQ(s2.get_id(), source_id);
			EXPECT_EQ(b2.get_id(), buffer_id);
			EXPECT_EQ(b2.get_size(), 2u);

			Source s3;
			unsigned replaced = s3.get_id();
			// Assigning over s3 must delete the name it held, and s2 must give up its own;
			// otherwise a name would leak or be deleted twice.
			s3 = std::move(s2);
			EXPECT_FALSE(alIsSource(replaced));
			EXPECT_EQ(s2.get_id(), 0u);
		}
		// s3 and b2 owned the names last and have just gone out of scope, while the emptied s1 and
		// b1 are still alive.
		EXPECT_FALSE(alIsSource(source_id));
		EXPECT_FALSE(alIsBuffer(buffer_id));
	}
	// The moved-from ones deleted nothing more, which OpenAL would report.
}

TEST_F(WrappersTest, MovedDeviceAndContext)
{
	// The Context constructor makes itself current, so the shared one is remembered to be put
	// back.
	ALCcontext* shared = alcGetCurrentContext();
	{
		Device d1;
		ALCdevice_struct* handle = d1.get_device();
		Device d2(std::move(d1));
		EXPECT_EQ(d1.get_device(), nullptr);
		EXPECT_EQ(d2.get_device(), handle);

		Context c1(d2);
		ALCcontext_struct* ctx = c1.get_context();
		EXPECT_EQ(alcGetCurrentContext(), ctx);
		Context c2(std::move(c1));
		EXPECT_EQ(c1.get_context(), nullptr);
		EXPECT_EQ(c2.get_context(), ctx);
		// Must happen before c2 is destroyed: the fixture's TearDown still needs a current
		// context.
		alcMakeContextCurrent(shared);
	}
	EXPECT_EQ(alcGetCurrentContext(), shared);
}

TEST_F(WrappersTest, SourceStateAndQueue)
{
	Source source;
	EXPECT_EQ(source.get_state(), INITIAL);
	EXPECT_EQ(source.get_n_queued_buffers(), 0u);
	EXPECT_EQ(source.get_time_offset(), Time::zero);

	std::vector<short> samples(8000);
	Buffer b1, b2, b3;
	b1.data(MONO16, samples.data(), 16000, 8000);
	b2.data(MONO16, samples.data(), 16000, 8000);
	// An empty buffer still occupies a place in the queue, hence the count of three below.
	b3.data(MONO16, samples.data(), 0, 8000);
	EXPECT_EQ(b3.get_size(), 0u);
	source.queue_buffers({ &b1, &b2 });
	source.queue_buffers(b3);
	source.queue_buffers(std::vector<const Buffer*>());
	EXPECT_EQ(source.get_n_queued_buffers(), 3u);

	source.play();
	EXPECT_EQ(source.get_state(), PLAYING);
	source.pause();
	EXPECT_EQ(source.get_state(), PAUSED);
	// Stopping marks the queued buffers as processed, and OpenAL lets only processed buffers be
	// unqueued.
	source.stop();
	EXPECT_EQ(source.get_state(), STOPPED);
	EXPECT_EQ(source.get_n_processed_buffers(), 3u);
	source.unqueue_buffers({ &b1, &b2 });
	source.unqueue_buffers(b3);
	EXPECT_EQ(source.get_n_queued_buffers(), 0u);

	source.set_buffer(b1);
	EXPECT_EQ(source.get_n_queued_buffers(), 1u);
	source.clear_buffers();
	EXPECT_EQ(source.get_n_queued_buffers(), 0u);
}

TEST_F(WrappersTest, LoaderDecodesSoundData)
{
	QorTest::ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 22050, 1, 0.5);
	std::string text = "sound_data ="+base64(ogg)+"=;\n";
	IO::Memory mem(text.data(), text.size());
	DataFile::Parser parser(mem, "test.sound");
	Buffer buffer;
	Buffer::Loader(buffer).load(parser);
	// Half a second at 22050 Hz is 11025 mono samples of two bytes, so the size equals the
	// frequency.
	EXPECT_EQ(buffer.get_size(), 22050u);
	ALint frequency = 0;
	alGetBufferi(buffer.get_id(), AL_FREQUENCY, &frequency);
	EXPECT_EQ(frequency, 22050);
}
