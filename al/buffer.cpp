/*
 * Owns one OpenAL buffer name and fills it with PCM, either given as raw bytes or decoded through
 * a temporary Sound. Both load_file and the Loader end in data(const Sound&), which unpacks the
 * sound for the raw overload. An OpenAL context must be current first.
 */
#include "al/buffer.h"
#include <utility>
#include <AL/al.h>
#include "al/sound.h"
#include "core/io/memory.h"

namespace Qor {
namespace AL {

Buffer::Buffer()
{
	ALuint name = 0;
	alGenBuffers(1, &name);
	id = name;
}

Buffer::Buffer(Buffer&& other) noexcept:
	id(std::exchange(other.id, 0)),
	size(other.size)
{ }

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
	if(this!=&other)
	{
		if(id)
			alDeleteBuffers(1, &id);
		id = std::exchange(other.id, 0);
		size = other.size;
	}
	return *this;
}

Buffer::~Buffer()
{
	// Zero marks a moved-from buffer, which owns nothing. OpenAL refuses to delete a buffer still
	// attached to a source, so detach it first.
	if(id)
		alDeleteBuffers(1, &id);
}

void Buffer::data(Format format, const void* d, unsigned s, unsigned frequency)
{
	size = s;
	alBufferData(id, format, d, s, frequency);
}

void Buffer::data(const Sound& sound)
{
	data(sound.get_format(), sound.get_data(), sound.get_size(), sound.get_frequency());
}

void Buffer::load_file(const std::string& path)
{
	Sound sound;
	sound.load_file(path);
	data(sound);
}


Buffer::Loader::Loader(Buffer& buffer):
	DataFile::ObjectLoader<Buffer>(buffer)
{
	add("sound_data", &Loader::sound_data);
}

void Buffer::Loader::sound_data(const std::string& d)
{
	IO::Memory stream(d.data(), d.size());
	Sound sound;
	sound.load_io(stream);
	obj.data(sound);
}

} // namespace AL
} // namespace Qor
