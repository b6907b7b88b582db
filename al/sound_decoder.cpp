/*
 * Picks a decoder from the first bytes of a stream, or reports those bytes in an
 * unsupported_sound. open_file goes through open_io and then hands the file to the decoder, while
 * a caller of open_io keeps the stream alive itself.
 */
#include "al/sound_decoder.h"
#include <cstdint>
#include "al/exceptions.h"
#include "al/ogg_decoder.h"
#include "core/io/buffered_file.h"

namespace Qor {
namespace AL {

namespace {

std::string hex_bytes(const std::string& bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string text;
	// Unsigned, so that 0xFF gives index 15 and not a negative one.
	for(unsigned char c: bytes)
	{
		if(!text.empty())
			text += ' ';
		text += digits[c>>4];
		text += digits[c&15];
	}
	return text;
}

/* The shortest signature a decoder knows is Ogg's "OggS": fewer bytes than
that were never a sound, and the bare bytes would not say why. */
const std::size_t shortest_signature = 4;

std::string unknown_signature(const std::string& signature)
{
	if(signature.empty())
		return "empty data";
	if(signature.size()<shortest_signature)
		return hex_bytes(signature)+" ("+std::to_string(signature.size())+(signature.size()==1 ? " byte" : " bytes")+", shorter than any signature)";
	return hex_bytes(signature);
}

} // namespace

SoundDecoder::~SoundDecoder() = default;

std::unique_ptr<SoundDecoder> SoundDecoder::open_io(IO::Seekable& stream)
{
	char buf[8];
	std::size_t len = 0;
	while(len<sizeof(buf))
	{
		std::size_t n = stream.read(buf+len, sizeof(buf)-len);
		if(!n)
			break;
		len += n;
	}
	// OggDecoder takes the current position as the start of its data, so the signature must be
	// readable again.
	stream.seek(0, IO::SEEK_FROM_START);

	std::string signature(buf, len);
	if(OggDecoder::detect(signature))
		return std::make_unique<OggDecoder>(stream);
	throw unsupported_sound(unknown_signature(signature));
}

std::unique_ptr<SoundDecoder> SoundDecoder::open_file(const std::string& path)
{
	auto file = std::make_unique<IO::BufferedFile>(path);
	std::unique_ptr<SoundDecoder> decoder = open_io(*file);
	// Base class members are destroyed after the derived decoder, so the file outlasts its use.
	decoder->owned_source = std::move(file);
	return decoder;
}

void SoundDecoder::seek(const Time::TimeDelta& position)
{
	// Microseconds to bytes: 500000 at 44100 Hz in STEREO16 is 0.5*44100*4 = 88200.
	double offset = position.raw()/1000000.0*frequency*get_unit_size(format);
	seek(static_cast<unsigned>(static_cast<std::int64_t>(offset)));
}

} // namespace AL
} // namespace Qor
