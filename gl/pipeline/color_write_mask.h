#ifndef QOR_GL_PIPELINE_COLOR_WRITE_MASK_H
#define QOR_GL_PIPELINE_COLOR_WRITE_MASK_H

#include <cstdint>

namespace Qor {

class ConversionBuffer;

namespace GL {

/** Colour channels that draws write.  Scoped because the pixel components'
RED and ALPHA already live in this namespace. */
enum class ColorWriteMask: std::uint8_t
{
	NONE = 0,
	RED = 1,
	GREEN = 2,
	BLUE = 4,
	ALPHA = 8,
	ALL = 15
};

inline ColorWriteMask operator|(ColorWriteMask a, ColorWriteMask b)
{ return static_cast<ColorWriteMask>(static_cast<unsigned>(a)|static_cast<unsigned>(b)); }

inline ColorWriteMask operator&(ColorWriteMask a, ColorWriteMask b)
{ return static_cast<ColorWriteMask>(static_cast<unsigned>(a)&static_cast<unsigned>(b)); }

inline ColorWriteMask operator~(ColorWriteMask a)
{ return static_cast<ColorWriteMask>(~static_cast<unsigned>(a)&15U); }

inline ColorWriteMask& operator|=(ColorWriteMask& a, ColorWriteMask b) { return a = a|b; }
inline ColorWriteMask& operator&=(ColorWriteMask& a, ColorWriteMask b) { return a = a&b; }

/// Whether any channel of b is in a.
inline bool has_any(ColorWriteMask a, ColorWriteMask b) { return (a&b)!=ColorWriteMask::NONE; }

/// Channel names joined with "_" in any order and with repeats; ALL sets every channel.
void operator>>(const ConversionBuffer& buf, ColorWriteMask& value);
/// ALL for all four channels, otherwise the set channels from red to alpha.
void operator<<(ConversionBuffer& buf, ColorWriteMask value);

} // namespace GL
} // namespace Qor

#endif
