#ifndef QOR_AL_SOUND_H
#define QOR_AL_SOUND_H

#include <string>
#include <vector>
#include "al/format.h"

namespace Qor {

namespace IO {
class Seekable;
}

namespace AL {

class SoundDecoder;

/// A whole decoded sound in memory.
class Sound
{
private:
	Format format = MONO8;
	unsigned frequency = 0;
	unsigned size = 0;
	std::vector<char> data;

public:
	/// Decodes the decoder's first logical stream to its end. The memory grows with the data
	/// decoded, so a length claimed by damaged headers costs nothing.
	void load_data(SoundDecoder& decoder);
	void load_io(IO::Seekable& stream);
	void load_file(const std::string& path);

	Format get_format() const { return format; }
	unsigned get_frequency() const { return frequency; }
	unsigned get_size() const { return size; }
	/// Null when nothing was loaded.
	const char* get_data() const { return data.empty() ? nullptr : data.data(); }
};

} // namespace AL
} // namespace Qor

#endif
