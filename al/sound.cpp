/*
 * Decodes a whole sound into memory; load_io and load_file open a decoder that lives just until
 * load_data is done with it.
 */
#include "al/sound.h"
#include <algorithm>
#include "al/sound_decoder.h"

namespace Qor {
namespace AL {

namespace {

const unsigned read_step = 65536;

} // namespace

void Sound::load_data(SoundDecoder& decoder)
{
	data.clear();
	data.shrink_to_fit();
	size = 0;
	format = decoder.get_format();
	frequency = decoder.get_frequency();

	// The decoder's size is that of the first logical stream; reads stop there.
	unsigned limit = decoder.get_size();
	unsigned total = 0;
	while(total<limit)
	{
		unsigned want = std::min(read_step, limit-total);
		// Doubles the memory as data arrives, capped at limit: with full reads and a limit of
		// 200000 it goes 65536, 131072, 200000.
		if(data.size()<total+want)
			data.resize(std::min<std::size_t>(limit, std::max<std::size_t>(total+want, data.size()*2)));
		unsigned n = decoder.read(data.data()+total, want);
		if(!n)
			break;
		total += n;
	}
	// Drops the unfilled tail when the decoder ended before limit.
	data.resize(total);
	data.shrink_to_fit();
	size = total;
}

void Sound::load_io(IO::Seekable& stream)
{
	load_data(*SoundDecoder::open_io(stream));
}

void Sound::load_file(const std::string& path)
{
	load_data(*SoundDecoder::open_file(path));
}

} // namespace AL
} // namespace Qor
