#ifndef QOR_AL_STREAMER_H
#define QOR_AL_STREAMER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include "core/time_delta.h"

namespace Qor {
namespace AL {

class Buffer;
class SoundDecoder;
class Source;

/// Plays a long sound through a source, keeping up to four buffers queued, each as many bytes as
/// the sound has sample frames a second (a quarter of a second of 16-bit stereo, one second in
/// all); the owner calls tick once per frame. Owns neither the source nor the decoder.
class Streamer
{
private:
	Source& source;
	SoundDecoder* decoder = nullptr;
	std::deque<std::unique_ptr<Buffer>> buffers;
	unsigned played = 0;
	// Bytes a second of the last play; the position stays readable after the decoder is dropped.
	std::uint64_t byte_rate = 0;
	unsigned unit = 0;
	// Bytes the stream may still give from the decoder; it ends there as at its end.
	std::uint64_t left = UINT64_MAX;
	// Where in the queue a source not yet started begins.
	unsigned start_offset = 0;
	// Buffers were queued on a drained source and not started yet; a stopped source counts them
	// as processed, so they must start before the next unqueue.
	bool start_pending = false;
	// The source played out during the last refill; what it still holds was not heard.
	bool starved = false;
	bool held = false;

public:
	explicit Streamer(Source& source);
	Streamer(const Streamer&) = delete;
	Streamer& operator=(const Streamer&) = delete;
	/// Stops the source and detaches and deletes the queued buffers.
	~Streamer();

	/// Streams the decoder from where it stands; keep it alive until the streamer drops it.
	void play(SoundDecoder& decoder);
	/// Streams no more than that length of the decoder, ending there as at its end.
	void play(SoundDecoder& decoder, const Time::TimeDelta& length);
	/// Drops the decoder and stops the source; the queued buffers go in the next tick.
	void stop();
	/// Unqueues finished buffers, refills the queue and starts the source when needed.
	void tick();

	/// True when the source has played all it had and stopped while the decoder has more, between
	/// two ticks or during the last tick's refill: the next tick would go on from where the decoder
	/// stands, behind the time that passed.
	bool is_starved() const;

	/// Time played since the last play, also after the end of the stream; 0 before the first.
	Time::TimeDelta get_position() const;
	/// Whether a decoder is playing; it is dropped at the end of the stream.
	bool is_streaming() const { return decoder; }

	/// Moves the listener forward through what is queued, nothing decoded and the source not
	/// restarted; false, and nothing moved, when the queue does not reach that far.
	bool advance(const Time::TimeDelta& by);

	/// Pauses the source, or keeps a queue not yet started from starting, until released; ticks
	/// go on refilling.  A new play keeps the hold.
	void hold(bool h);
	bool is_held() const { return held; }

private:
	void start(SoundDecoder& decoder);
	void unqueue_processed();
	void unqueue_front();
	std::size_t refill(unsigned queued);
	void resume(std::size_t heard);
	void start_if_idle();
	void start_source();
	std::uint64_t queued_bytes() const;
};

} // namespace AL
} // namespace Qor

#endif
