#ifndef QOR_AL_FORMAT_H
#define QOR_AL_FORMAT_H

namespace Qor {
namespace AL {

/// Sample formats; the values are OpenAL's own. 8-bit samples are unsigned, 16-bit ones signed.
enum Format: unsigned
{
	MONO8 = 0x1100,
	MONO16 = 0x1101,
	STEREO8 = 0x1102,
	STEREO16 = 0x1103
};

/// The format of sample_size bytes per channel (1 or 2) and 1 or 2 channels;
/// std::invalid_argument "create_format" otherwise.
Format create_format(unsigned sample_size, unsigned channels);

/// Bytes per channel of one sample; std::invalid_argument "get_sample_size" for an unknown format.
unsigned get_sample_size(Format format);

/// std::invalid_argument "get_n_channels" for an unknown format.
unsigned get_n_channels(Format format);

/// Bytes per sample frame.
unsigned get_unit_size(Format format);

} // namespace AL
} // namespace Qor

#endif
