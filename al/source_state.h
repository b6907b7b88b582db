#ifndef QOR_AL_SOURCE_STATE_H
#define QOR_AL_SOURCE_STATE_H

namespace Qor {
namespace AL {

/// Source states with OpenAL's values.
enum SourceState: unsigned
{
	INITIAL = 0x1011,
	PLAYING = 0x1012,
	PAUSED = 0x1013,
	STOPPED = 0x1014
};

} // namespace AL
} // namespace Qor

#endif
