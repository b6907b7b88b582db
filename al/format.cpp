/*
 * Converts between sample layouts and OpenAL's format values, and derives the byte sizes that turn
 * frame counts into PCM sizes.
 */
#include "al/format.h"
#include <stdexcept>

namespace Qor {
namespace AL {

Format create_format(unsigned sample_size, unsigned channels)
{
	if(sample_size==1 && channels==1)
		return MONO8;
	if(sample_size==2 && channels==1)
		return MONO16;
	if(sample_size==1 && channels==2)
		return STEREO8;
	if(sample_size==2 && channels==2)
		return STEREO16;
	throw std::invalid_argument("create_format");
}

unsigned get_sample_size(Format format)
{
	switch(format)
	{
	case MONO8:
	case STEREO8: return 1;
	case MONO16:
	case STEREO16: return 2;
	}
	// Reached only by a value cast to Format that is none of the enumerators.
	throw std::invalid_argument("get_sample_size");
}

unsigned get_n_channels(Format format)
{
	switch(format)
	{
	case MONO8:
	case MONO16: return 1;
	case STEREO8:
	case STEREO16: return 2;
	}
	throw std::invalid_argument("get_n_channels");
}

unsigned get_unit_size(Format format)
{
	unsigned sample_size = get_sample_size(format);
	// STEREO16 gives 2*2 = 4 bytes, MONO8 1*1 = 1.
	return sample_size*get_n_channels(format);
}

} // namespace AL
} // namespace Qor
