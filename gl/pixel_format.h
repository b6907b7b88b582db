#ifndef QOR_GL_PIXEL_FORMAT_H
#define QOR_GL_PIXEL_FORMAT_H

#include <cstdint>
#include "gl/component_swizzle.h"
#include "gl/data_type.h"

namespace Qor {

class ConversionBuffer;

namespace Graphics {
class Image;
enum PixelFormat: std::uint32_t;
}

namespace GL {

/**
Channels of a pixel: bits 0-2 the channel count, bit 3 depth, bit 4 stencil,
bit 5 blue-first order, bit 6 luminance.
*/
enum PixelComponents: std::uint8_t
{
	RED = 1,
	RG = 2,
	RGB = 3,
	RGBA = 4,
	DEPTH_COMPONENT = 9,
	STENCIL_INDEX = 17,
	BGR = 35,
	BGRA = 36,
	LUMINANCE = 65,
	LUMINANCE_ALPHA = 66
};

/**
Components plus the size (bits 8-11) and kind of each: signed (bit 12),
float (bit 13), normalised (bit 14, every non-float format) and sRGB (bit 15).
Codes other than the named ones are valid values; they just have no name.
*/
enum PixelFormat: std::uint16_t
{
	R8 = 0x4101,
	R16F = 0x3201,
	R32F = 0x3401,
	RG8 = 0x4102,
	RG16F = 0x3202,
	RG32F = 0x3402,
	RGB8 = 0x4103,
	RGB16F = 0x3203,
	RGB32F = 0x3403,
	RGBA8 = 0x4104,
	RGBA16F = 0x3204,
	RGBA32F = 0x3404,
	SRGB8 = 0xC103,
	SRGB8_ALPHA8 = 0xC104,
	BGR8 = 0x4123,
	BGRA8 = 0x4124,
	LUMINANCE8 = 0x4141,
	LUMINANCE8_ALPHA8 = 0x4142,
	DEPTH_COMPONENT16 = 0x4209,
	DEPTH_COMPONENT24 = 0x4309,
	DEPTH_COMPONENT32 = 0x4409,
	DEPTH_COMPONENT32F = 0x3409,
	STENCIL_INDEX8 = 0x0111
};

inline unsigned get_component_count(PixelComponents c) { return c&7; }

inline PixelComponents get_components(PixelFormat f) { return static_cast<PixelComponents>(f&0xFF); }
inline unsigned get_component_count(PixelFormat f) { return f&7; }
inline unsigned get_component_size(PixelFormat f) { return (f>>8)&0xF; }
inline DataType get_component_type(PixelFormat f) { return static_cast<DataType>(((f>>8)&0xF)|((f>>4)&0x300)); }
/// Bytes of one pixel.
inline unsigned get_pixel_size(PixelFormat f) { return get_component_count(f)*get_component_size(f); }
inline bool is_srgb(PixelFormat f) { return f&0x8000; }

/// The format with the given components whose components are of the given scalar type.
PixelFormat make_pixelformat(PixelComponents comp, DataType type, bool srgb = false);

/**
The components of an image's pixel format; an unused fourth byte (RGBX, BGRX)
becomes alpha.  std::invalid_argument for COLOR_INDEX and unknown codes.
*/
PixelComponents pixelformat_from_graphics(Graphics::PixelFormat fmt);

/// The format of a texture made from the image: its components in unsigned bytes.
PixelFormat pixelformat_from_image(const Graphics::Image& image, bool srgb);

/// The components to store so that they appear as visible through the swizzle.
PixelComponents swizzle_components(PixelComponents visible, ComponentSwizzle swiz);

/// The components that stored ones appear as through the swizzle.
PixelComponents get_visible_components(PixelComponents stored, ComponentSwizzle swiz);

void operator>>(const ConversionBuffer& buf, PixelComponents& comp);
void operator<<(ConversionBuffer& buf, PixelComponents comp);
void operator>>(const ConversionBuffer& buf, PixelFormat& fmt);
void operator<<(ConversionBuffer& buf, PixelFormat fmt);

} // namespace GL
} // namespace Qor

#endif
