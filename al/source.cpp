/*
 * Wraps one OpenAL source: playback control, properties and the queue of buffers that streaming
 * feeds. The source refers to buffers by name without owning them, so a Buffer must stay alive
 * while it is attached or queued. For streaming, queue buffers and play, then unqueue from the
 * head as many as get_n_processed_buffers reports.
 */
#include "al/source.h"
#include <utility>
#include <AL/al.h>
#include "al/buffer.h"

namespace Qor {
namespace AL {

namespace {

std::vector<ALuint> buffer_names(const std::vector<const Buffer*>& buffers)
{
	// Keeps the order of the pointers, since it becomes the order of the queue; none may be null.
	std::vector<ALuint> names;
	names.reserve(buffers.size());
	for(const Buffer* b: buffers)
		names.push_back(b->get_id());
	return names;
}

int get_int(unsigned id, ALenum param)
{
	// A failed query leaves this untouched and so reads as 0.
	ALint value = 0;
	alGetSourceiv(id, param, &value);
	return value;
}

} // namespace

Source::Source()
{
	ALuint name = 0;
	alGenSources(1, &name);
	id = name;
}

Source::Source(Source&& other) noexcept:
	id(std::exchange(other.id, 0))
{ }

Source& Source::operator=(Source&& other) noexcept
{
	if(this!=&other)
	{
		if(id)
			alDeleteSources(1, &id);
		id = std::exchange(other.id, 0);
	}
	return *this;
}

Source::~Source()
{
	if(id)
		alDeleteSources(1, &id);
}

void Source::play()
{
	alSourcePlay(id);
}

void Source::pause()
{
	alSourcePause(id);
}

void Source::stop()
{
	// Stopping a playing or paused source marks its whole queue processed, so every buffer can
	// then be unqueued.
	alSourceStop(id);
}

void Source::rewind()
{
	// Unlike a stop, this returns the source to INITIAL, where no buffer counts as processed.
	alSourceRewind(id);
}

void Source::set_position(float x, float y, float z)
{
	alSource3f(id, AL_POSITION, x, y, z);
}

void Source::set_velocity(float x, float y, float z)
{
	alSource3f(id, AL_VELOCITY, x, y, z);
}

void Source::set_looping(bool looping)
{
	alSourcei(id, AL_LOOPING, looping ? 1 : 0);
}

void Source::set_gain(float gain)
{
	alSourcef(id, AL_GAIN, gain);
}

void Source::set_rolloff(float rolloff)
{
	alSourcef(id, AL_ROLLOFF_FACTOR, rolloff);
}

void Source::set_buffer(const Buffer& buffer)
{
	alSourcei(id, AL_BUFFER, buffer.get_id());
}

void Source::clear_buffers()
{
	// Name 0 is OpenAL's null buffer. The call is refused while the source is playing or paused,
	// so stop it first.
	alSourcei(id, AL_BUFFER, 0);
}

void Source::queue_buffers(const Buffer& buffer)
{
	ALuint name = buffer.get_id();
	alSourceQueueBuffers(id, 1, &name);
}

void Source::queue_buffers(const std::vector<const Buffer*>& buffers)
{
	std::vector<ALuint> names = buffer_names(buffers);
	alSourceQueueBuffers(id, names.size(), names.empty() ? nullptr : names.data());
}

void Source::unqueue_buffers(const Buffer& buffer)
{
	ALuint name = buffer.get_id();
	alSourceUnqueueBuffers(id, 1, &name);
}

void Source::unqueue_buffers(const std::vector<const Buffer*>& buffers)
{
	std::vector<ALuint> names = buffer_names(buffers);
	alSourceUnqueueBuffers(id, names.size(), names.empty() ? nullptr : names.data());
}

SourceState Source::get_state() const
{
	ALint state = INITIAL;
	alGetSourcei(id, AL_SOURCE_STATE, &state);
	return static_cast<SourceState>(state);
}

unsigned Source::get_n_queued_buffers() const
{
	return get_int(id, AL_BUFFERS_QUEUED);
}

unsigned Source::get_n_processed_buffers() const
{
	return get_int(id, AL_BUFFERS_PROCESSED);
}

unsigned Source::get_offset() const
{
	return get_int(id, AL_BYTE_OFFSET);
}

void Source::set_offset(unsigned bytes)
{
	alSourcei(id, AL_BYTE_OFFSET, static_cast<ALint>(bytes));
}

Time::TimeDelta Source::get_time_offset() const
{
	ALfloat seconds = 0.0f;
	alGetSourcefv(id, AL_SEC_OFFSET, &seconds);
	// 1.5 s becomes 1500000 microseconds. The offset counts from the head of the queue, so
	// unqueuing buffers lowers it.
	float usec = seconds*1000000.0f;
	return Time::TimeDelta(static_cast<std::int64_t>(usec));
}

} // namespace AL
} // namespace Qor
