#ifndef QOR_AL_OGG_DECODER_H
#define QOR_AL_OGG_DECODER_H

#include <memory>
#include <string>
#include "al/sound_decoder.h"

namespace Qor {
namespace AL {

/// Ogg Vorbis into signed 16-bit little-endian PCM, reading from one of our streams.
class OggDecoder: public SoundDecoder
{
private:
	struct Private;

	std::unique_ptr<Private> priv;

public:
	/// ogg_error from "ov_open_callbacks" for data that is not Ogg Vorbis; unsupported_sound for a
	/// sample rate of 0 or above 384000 Hz; std::invalid_argument "create_format" for more than two channels.
	/// The Ogg data ends before a run of 1 MiB that holds no page (pages count with a good checksum);
	/// a last page without the end-of-stream flag marks the decoder truncated, unless the stream's
	/// closing page lies at the end of the file: then the decoder is damaged where the pages broke off.
	/// A page start whose page runs past the file, with whole pages after it, is such damage too.
	explicit OggDecoder(IO::Seekable& stream);
	~OggDecoder() override;

	/// Whether the first bytes are those of an Ogg stream.
	static bool detect(const std::string& signature);

	void rewind() override;
	void seek(unsigned offset) override;
	using SoundDecoder::seek;
	/// ogg_error from "ov_read" on damaged data, leaving eof as it was.
	unsigned read(char* buffer, unsigned size) override;
};

} // namespace AL
} // namespace Qor

#endif
