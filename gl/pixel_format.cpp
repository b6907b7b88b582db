/*
 * Builds, translates and names pixel formats. A format is composed by packing components, scalar
 * type and sRGB flag into one code, so an image's format leads to a texture format without a list
 * of combinations. Swizzle translation searches one table in either direction, and the stream
 * operators go through name tables.
 */
#include "gl/pixel_format.h"
#include <stdexcept>
#include "core/format.h"
#include "gl/detail/name_table.h"
#include "graphics/image.h"

namespace Qor {
namespace GL {

namespace {

using Internal::Name;

const Name<PixelComponents> component_names[] =
{
	{ RED, "RED" },
	{ RG, "RG" },
	{ RGB, "RGB" },
	{ RGBA, "RGBA" },
	{ DEPTH_COMPONENT, "DEPTH_COMPONENT" },
	{ STENCIL_INDEX, "STENCIL_INDEX" },
	{ BGR, "BGR" },
	{ BGRA, "BGRA" },
	{ LUMINANCE, "LUMINANCE" },
	{ LUMINANCE_ALPHA, "LUMINANCE_ALPHA" }
};

// STENCIL_INDEX8 has no text name.
const Name<PixelFormat> format_names[] =
{
	{ R8, "R8" },
	{ R16F, "R16F" },
	{ R32F, "R32F" },
	{ RG8, "RG8" },
	{ RG16F, "RG16F" },
	{ RG32F, "RG32F" },
	{ RGB8, "RGB8" },
	{ RGB16F, "RGB16F" },
	{ RGB32F, "RGB32F" },
	{ RGBA8, "RGBA8" },
	{ RGBA16F, "RGBA16F" },
	{ RGBA32F, "RGBA32F" },
	{ SRGB8, "SRGB8" },
	{ SRGB8_ALPHA8, "SRGB8_ALPHA8" },
	{ BGR8, "BGR8" },
	{ BGRA8, "BGRA8" },
	{ LUMINANCE8, "LUMINANCE8" },
	{ LUMINANCE8_ALPHA8, "LUMINANCE8_ALPHA8" },
	{ DEPTH_COMPONENT16, "DEPTH_COMPONENT16" },
	{ DEPTH_COMPONENT24, "DEPTH_COMPONENT24" },
	{ DEPTH_COMPONENT32, "DEPTH_COMPONENT32" },
	{ DEPTH_COMPONENT32F, "DEPTH_COMPONENT32F" }
};

// One row says that the stored components, read through the swizzle, appear as the visible ones.
struct SwizzlePair
{
	PixelComponents visible;
	ComponentSwizzle swizzle;
	PixelComponents stored;
};

// A component and swizzle pair occurs only once in either direction, so row order does not matter.
// BGR is stored as RGB under RGB_TO_BGR but as BGRA under RGBA_TO_RGB.
const SwizzlePair swizzle_pairs[] =
{
	{ LUMINANCE, R_TO_LUMINANCE, RED },
	{ LUMINANCE_ALPHA, RG_TO_LUMINANCE_ALPHA, RG },
	{ BGR, RGB_TO_BGR, RGB },
	{ BGRA, RGB_TO_BGR, RGBA },
	{ RGB, RGBA_TO_RGB, RGBA },
	{ BGR, RGBA_TO_RGB, BGRA }
};

// Looks comp up in the from column of the swizzle's rows and gives the to column.
PixelComponents translate_components(PixelComponents comp, ComponentSwizzle swiz,
	PixelComponents SwizzlePair::*from, PixelComponents SwizzlePair::*to)
{
	// NO_SWIZZLE has no rows, so it must return before the search, which would end in the throw.
	if(swiz==NO_SWIZZLE)
		return comp;
	for(const SwizzlePair& p: swizzle_pairs)
		if(p.*from==comp && p.swizzle==swiz)
			return p.*to;
	throw std::invalid_argument("swizzle_components");
}

} // namespace

PixelFormat make_pixelformat(PixelComponents comp, DataType type, bool srgb)
{
	unsigned code = comp;
	// The type's size lands in bits 8-11, and its signed and float flags move from bits 8-9 to
	// bits 12-13. RGBA with type code 0x304 gives 4|0x400|0x3000 = 0x3404, which is RGBA32F.
	code |= (type&0xFF)<<8;
	code |= (type&0x300)<<4;
	if(!is_float(type))
		code |= 0x4000;
	// With this bit RGB8, 0x4103, becomes SRGB8, 0xC103.
	if(srgb)
		code |= 0x8000;
	return static_cast<PixelFormat>(code);
}

PixelComponents pixelformat_from_graphics(Graphics::PixelFormat fmt)
{
	// Image codes 1 to 8: LUMINANCE, LUMINANCE_ALPHA, RGB, RGBA, RGBX, BGR, BGRA, BGRX.
	static const PixelComponents components[] = { LUMINANCE, LUMINANCE_ALPHA, RGB, RGBA, RGBA, BGR, BGRA, BGRA };
	// Must come before the lookup: code 0 would wrap around in fmt-1, and codes above 8 would run
	// past the table.
	if(fmt<1 || fmt>8)
		throw std::invalid_argument("pixelformat_from_graphics");
	return components[fmt-1];
}

PixelFormat pixelformat_from_image(const Graphics::Image& image, bool srgb)
{
	return make_pixelformat(pixelformat_from_graphics(image.get_format()), UNSIGNED_BYTE, srgb);
}

PixelComponents swizzle_components(PixelComponents visible, ComponentSwizzle swiz)
{
	return translate_components(visible, swiz, &SwizzlePair::visible, &SwizzlePair::stored);
}

PixelComponents get_visible_components(PixelComponents stored, ComponentSwizzle swiz)
{
	// Reads the table the other way round: stored RGBA through RGBA_TO_RGB is visible as RGB.
	return translate_components(stored, swiz, &SwizzlePair::stored, &SwizzlePair::visible);
}

void operator>>(const ConversionBuffer& buf, PixelComponents& comp)
{
	Internal::read_name(buf, comp, component_names, "PixelComponents");
}

void operator<<(ConversionBuffer& buf, PixelComponents comp)
{
	Internal::write_name(buf, comp, component_names, "PixelComponents");
}

void operator>>(const ConversionBuffer& buf, PixelFormat& fmt)
{
	Internal::read_name(buf, fmt, format_names, "PixelFormat");
}

void operator<<(ConversionBuffer& buf, PixelFormat fmt)
{
	Internal::write_name(buf, fmt, format_names, "PixelFormat");
}

} // namespace GL
} // namespace Qor
