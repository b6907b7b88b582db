// Feeds arbitrary bytes to the sound decoders: a decoder read to its end, then a whole Sound.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>
#include "al/sound.h"
#include "al/sound_decoder.h"
#include "core/io/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	try
	{
		std::unique_ptr<Qor::AL::SoundDecoder> decoder = Qor::AL::SoundDecoder::open_io(mem);
		std::vector<char> buf(4096);
		while(decoder->read(buf.data(), buf.size())) { }
	}
	catch(const std::exception&)
	{ }

	try
	{
		mem.seek(0, Qor::IO::SEEK_FROM_START);
		Qor::AL::Sound sound;
		sound.load_io(mem);
	}
	catch(const std::exception&)
	{ }
	return 0;
}
