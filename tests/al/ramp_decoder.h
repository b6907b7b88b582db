#ifndef QOR_TESTS_AL_RAMP_DECODER_H
#define QOR_TESTS_AL_RAMP_DECODER_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include "al/sound_decoder.h"

namespace QorTest {

/// 44100 Hz 16-bit stereo whose both channels rise by one every 16 sample frames from 1000, so a
/// recording tells which frame of the stream it plays, at any gain, and is never silent.  A read can be held up once,
/// as a busy machine or a cold disk holds up a refill.
class RampDecoder: public Qor::AL::SoundDecoder
{
public:
	static const unsigned rate = 44100;
	static const unsigned frames_per_step = 16;
	static const int first_value = 1000;

private:
	unsigned frame = 0;
	unsigned length;
	double hold = 0;
	unsigned reads_before_hold = 0;
	double hold_after_seek_seconds = 0;

public:
	/// At most 8 s: the ramp stays within 16 bits.
	explicit RampDecoder(double seconds): length(static_cast<unsigned>(seconds*rate))
	{
		frequency = rate;
		format = Qor::AL::STEREO16;
		size = length*4;
	}

	/// The read after skip more reads sleeps that long first.
	void hold_next_read(double seconds, unsigned skip = 0) { hold = seconds; reads_before_hold = skip; }
	/// The first read after the next seek sleeps that long first.
	void hold_after_seek(double seconds) { hold_after_seek_seconds = seconds; }
	unsigned get_frame() const { return frame; }

	void rewind() override { frame = 0; }
	void seek(unsigned offset) override
	{
		frame = std::min(offset/4, length);
		if(hold_after_seek_seconds>0)
			hold_next_read(hold_after_seek_seconds);
		hold_after_seek_seconds = 0;
	}
	unsigned read(char* buffer, unsigned bytes) override
	{
		if(hold>0 && reads_before_hold)
			--reads_before_hold;
		else if(hold>0)
		{
			std::this_thread::sleep_for(std::chrono::duration<double>(hold));
			hold = 0;
		}
		unsigned n = std::min(bytes/4, length-frame);
		for(unsigned i = 0; i<n; ++i, ++frame)
		{
			std::int16_t v = static_cast<std::int16_t>(first_value+static_cast<int>(frame/frames_per_step));
			std::memcpy(buffer+i*4, &v, 2);
			std::memcpy(buffer+i*4+2, &v, 2);
		}
		if(!n)
			eof_flag = true;
		return n*4;
	}
};

} // namespace QorTest

#endif
