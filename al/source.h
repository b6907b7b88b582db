#ifndef QOR_AL_SOURCE_H
#define QOR_AL_SOURCE_H

#include <vector>
#include "al/source_state.h"
#include "core/time_delta.h"

namespace Qor {
namespace AL {

class Buffer;

/// An OpenAL source. Nothing here checks OpenAL errors: a failed call goes unnoticed.
class Source
{
private:
	unsigned id = 0;

public:
	Source();
	Source(Source&& other) noexcept;
	Source& operator=(Source&& other) noexcept;
	Source(const Source&) = delete;
	Source& operator=(const Source&) = delete;
	~Source();

	unsigned get_id() const { return id; }

	void play();
	void pause();
	void stop();
	void rewind();

	void set_position(float x, float y, float z);
	void set_velocity(float x, float y, float z);
	void set_looping(bool looping);
	void set_gain(float gain);
	void set_rolloff(float rolloff);

	void set_buffer(const Buffer& buffer);
	/// Detaches every attached or queued buffer.
	void clear_buffers();

	void queue_buffers(const Buffer& buffer);
	void queue_buffers(const std::vector<const Buffer*>& buffers);
	/// OpenAL removes from the head of the queue: name the head buffers in queue order.
	void unqueue_buffers(const Buffer& buffer);
	void unqueue_buffers(const std::vector<const Buffer*>& buffers);

	SourceState get_state() const;
	unsigned get_n_queued_buffers() const;
	unsigned get_n_processed_buffers() const;
	/// Bytes played of the buffers still queued.
	unsigned get_offset() const;
	/// Moves a playing or paused source to that byte of its queue; a source not started takes
	/// it as where its next play begins.
	void set_offset(unsigned bytes);
	Time::TimeDelta get_time_offset() const;
};

} // namespace AL
} // namespace Qor

#endif
