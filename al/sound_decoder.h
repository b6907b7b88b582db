#ifndef QOR_AL_SOUND_DECODER_H
#define QOR_AL_SOUND_DECODER_H

#include <cstdint>
#include <memory>
#include <string>
#include "al/format.h"
#include "core/time_delta.h"

namespace Qor {

namespace IO {
class Seekable;
}

namespace AL {

/// Turns an encoded sound into 16-bit or 8-bit PCM, a read at a time.
class SoundDecoder
{
private:
	std::unique_ptr<IO::Seekable> owned_source;

protected:
	unsigned frequency = 0;
	unsigned size = 0;
	Format format = MONO8;
	bool eof_flag = false;
	bool truncated_flag = false;
	std::int64_t damage_offset = -1;

	SoundDecoder() = default;

public:
	SoundDecoder(const SoundDecoder&) = delete;
	SoundDecoder& operator=(const SoundDecoder&) = delete;
	virtual ~SoundDecoder();

	/// A decoder chosen by the stream's first bytes; the stream must outlive it.
	/// unsupported_sound with the first bytes in hexadecimal when none fits, saying so in words
	/// where the data is empty or shorter than any signature.
	static std::unique_ptr<SoundDecoder> open_io(IO::Seekable& stream);
	/// Opens the file and decodes from it; the decoder owns the file.
	static std::unique_ptr<SoundDecoder> open_file(const std::string& path);

	/// Back to the first sample.
	virtual void rewind() = 0;
	/// To a byte offset of the decoded PCM, in the sample frame that contains it.
	virtual void seek(unsigned offset) = 0;
	void seek(const Time::TimeDelta& position);
	/// Decodes up to size bytes; 0 at the end of the stream, which also sets eof.
	virtual unsigned read(char* buffer, unsigned size) = 0;

	unsigned get_frequency() const { return frequency; }
	/// Bytes of decoded PCM in the first logical stream.
	unsigned get_size() const { return size; }
	Format get_format() const { return format; }
	bool eof() const { return eof_flag; }
	/// Whether the data was cut before the end of the sound; what there is still decodes.
	bool is_truncated() const { return truncated_flag; }
	/// The byte of the encoded data where damage ends the decoding though the sound's end comes
	/// later, or -1.
	std::int64_t get_damage_offset() const { return damage_offset; }
};

} // namespace AL
} // namespace Qor

#endif
