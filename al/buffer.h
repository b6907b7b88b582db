#ifndef QOR_AL_BUFFER_H
#define QOR_AL_BUFFER_H

#include <string>
#include "al/format.h"
#include "datafile/object_loader.h"

namespace Qor {
namespace AL {

class Sound;

/// An OpenAL buffer and the size of the data last stored into it.
class Buffer
{
public:
	/// Reads "sound_data" with the bytes of an encoded sound file.
	class Loader: public DataFile::ObjectLoader<Buffer>
	{
	public:
		explicit Loader(Buffer& buffer);

	private:
		void sound_data(const std::string& data);
	};

private:
	unsigned id = 0;
	unsigned size = 0;

public:
	Buffer();
	Buffer(Buffer&& other) noexcept;
	Buffer& operator=(Buffer&& other) noexcept;
	Buffer(const Buffer&) = delete;
	Buffer& operator=(const Buffer&) = delete;
	~Buffer();

	/// OpenAL copies the bytes; frequency is in sample frames per second.
	void data(Format format, const void* data, unsigned size, unsigned frequency);
	void data(const Sound& sound);
	/// Decodes a whole sound file into the buffer.
	void load_file(const std::string& path);

	unsigned get_id() const { return id; }
	unsigned get_size() const { return size; }
};

} // namespace AL
} // namespace Qor

#endif
