/*
 * Checks how pixel formats and their components are packed into codes, named as text, mapped to GL
 * enums and derived from images. Most tests walk a table of rows and run each row both ways, from
 * the name or the parts to the code and back again. Refusals go through error_text, which names
 * the expected exception type and gives its text for comparison. The GL headers supply constants
 * only: no GL function is called, so the tests need no context. The tests share nothing but
 * constant tables and can run in any order; the last one also reads image files from the
 * QOR_TEST_IMAGES directory.
 */
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "core/lexical_cast.h"
#include "gl/backends/opengl/pixel_format_backend.h"
#include "gl/pixel_format.h"
#include "graphics/image.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::lexical_cast;
using QorTest::error_text;

namespace {

struct NamedFormat
{
	const char* name;
	// The low byte is the component code from the NamesAndGLFormats table: BGRA is 36, or 0x24,
	// and BGRA8 is 0x4124. The sRGB variants differ from the linear ones by 0x8000 alone, as
	// 0xC103 does from 0x4103.
	unsigned code;
	PixelComponents components;
	// The three-byte type of DEPTH_COMPONENT24 is written as a cast from its size, 3.
	DataType type;
	bool srgb;
	GLenum gl_format;  // 0: stored through a swizzle
};

const NamedFormat named_formats[] =
{
	{ "R8", 0x4101, RED, UNSIGNED_BYTE, false, GL_R8 },
	{ "R16F", 0x3201, RED, HALF_FLOAT, false, GL_R16F },
	{ "R32F", 0x3401, RED, FLOAT, false, GL_R32F },
	{ "RG8", 0x4102, RG, UNSIGNED_BYTE, false, GL_RG8 },
	{ "RG16F", 0x3202, RG, HALF_FLOAT, false, GL_RG16F },
	{ "RG32F", 0x3402, RG, FLOAT, false, GL_RG32F },
	{ "RGB8", 0x4103, RGB, UNSIGNED_BYTE, false, GL_RGB8 },
	{ "RGB16F", 0x3203, RGB, HALF_FLOAT, false, GL_RGB16F },
	{ "RGB32F", 0x3403, RGB, FLOAT, false, GL_RGB32F },
	{ "RGBA8", 0x4104, RGBA, UNSIGNED_BYTE, false, GL_RGBA8 },
	{ "RGBA16F", 0x3204, RGBA, HALF_FLOAT, false, GL_RGBA16F },
	{ "RGBA32F", 0x3404, RGBA, FLOAT, false, GL_RGBA32F },
	{ "SRGB8", 0xC103, RGB, UNSIGNED_BYTE, true, GL_SRGB8 },
	{ "SRGB8_ALPHA8", 0xC104, RGBA, UNSIGNED_BYTE, true, GL_SRGB8_ALPHA8 },
	{ "BGR8", 0x4123, BGR, UNSIGNED_BYTE, false, 0 },
	{ "BGRA8", 0x4124, BGRA, UNSIGNED_BYTE, false, 0 },
	{ "LUMINANCE8", 0x4141, LUMINANCE, UNSIGNED_BYTE, false, 0 },
	{ "LUMINANCE8_ALPHA8", 0x4142, LUMINANCE_ALPHA, UNSIGNED_BYTE, false, 0 },
	{ "DEPTH_COMPONENT16", 0x4209, DEPTH_COMPONENT, UNSIGNED_SHORT, false, GL_DEPTH_COMPONENT16 },
	{ "DEPTH_COMPONENT24", 0x4309, DEPTH_COMPONENT, static_cast<DataType>(3), false, GL_DEPTH_COMPONENT24 },
	{ "DEPTH_COMPONENT32", 0x4409, DEPTH_COMPONENT, UNSIGNED_INT, false, GL_DEPTH_COMPONENT32 },
	{ "DEPTH_COMPONENT32F", 0x3409, DEPTH_COMPONENT, FLOAT, false, GL_DEPTH_COMPONENT32F }
};

} // namespace

TEST(PixelFormat, NamedFormats)
{
	for(const NamedFormat& f: named_formats)
	{
		SCOPED_TRACE(f.name);
		// The name is parsed first, and the code it gives is then printed, rebuilt from its parts
		// and taken apart again. A new format must agree in all of these directions, not just in
		// its constant.
		PixelFormat fmt = lexical_cast<PixelFormat>(f.name);
		EXPECT_EQ(f.code, fmt);
		EXPECT_EQ(f.name, lexical_cast<std::string>(fmt));
		EXPECT_EQ(fmt, make_pixelformat(f.components, f.type, f.srgb));
		EXPECT_EQ(f.components, get_components(fmt));
		EXPECT_EQ(f.type, get_component_type(fmt));
		EXPECT_EQ(get_component_count(f.components), get_component_count(fmt));
		EXPECT_EQ(f.srgb, is_srgb(fmt));
		// A format with 0 in this column must be refused with an exception, not mapped to some
		// near GL format.
		if(f.gl_format)
			EXPECT_EQ(f.gl_format, get_gl_pixelformat(fmt));
		else
			EXPECT_EQ("get_gl_pixelformat", error_text<std::invalid_argument>([&]{ get_gl_pixelformat(fmt); }));
	}
}

TEST(PixelFormat, UnnamedCodes)
{
	// One-byte stencil has a GL format but no text name.
	EXPECT_EQ(0x0111, STENCIL_INDEX8);
	// A code can therefore be usable with GL and still have no name; its text form falls back to
	// the type name and the code in hex.
	EXPECT_EQ(GLenum(GL_STENCIL_INDEX8), get_gl_pixelformat(STENCIL_INDEX8));
	EXPECT_EQ("PixelFormat(0x111)", lexical_cast<std::string>(STENCIL_INDEX8));

	// Signedness is part of the code: RED with UNSIGNED_BYTE is 0x4101, with BYTE 0x5101. The
	// parts can still be read back, but the GL mapping refuses the result.
	PixelFormat signed_red = make_pixelformat(RED, BYTE, false);
	EXPECT_EQ(0x5101, signed_red);
	EXPECT_EQ(BYTE, get_component_type(signed_red));
	EXPECT_EQ("get_gl_pixelformat", error_text<std::invalid_argument>([&]{ get_gl_pixelformat(signed_red); }));
	// The pixel size is the component count times the component size: 4 times 4 bytes for RGBA32F,
	// 3 times 1 for SRGB8. The sRGB flag adds nothing to it.
	EXPECT_EQ(16u, get_pixel_size(RGBA32F));
	EXPECT_EQ(3u, get_pixel_size(SRGB8));
}

TEST(PixelFormat, UnknownNames)
{
	// Names match exactly: lower case, a trailing space, a format without a name and a bare
	// component name are all refused.
	const char* names[] = { "rgba8", "RGBA8 ", "", "STENCIL_INDEX8", "RGBA" };
	for(const char* n: names)
		EXPECT_EQ(std::string("conversion of '")+n+"' to PixelFormat",
			error_text<Qor::lexical_error>([&]{ lexical_cast<PixelFormat>(n); }));
	// The message names the requested type, so a format name read as components is reported as a
	// failure of PixelComponents.
	EXPECT_EQ("conversion of 'R8' to PixelComponents",
		error_text<Qor::lexical_error>([&]{ lexical_cast<PixelComponents>("R8"); }));
}

TEST(PixelComponents, NamesAndGLFormats)
{
	// In each row the low three bits of the code equal the channel count: 35 is 32+3 for BGR, 66
	// is 64+2 for LUMINANCE_ALPHA, and 17 is 16+1 for STENCIL_INDEX.
	struct Row { const char* name; unsigned code; unsigned channels; GLenum gl; };
	const Row rows[] =
	{
		{ "RED", 1, 1, GL_RED },
		{ "RG", 2, 2, GL_RG },
		{ "RGB", 3, 3, GL_RGB },
		{ "RGBA", 4, 4, GL_RGBA },
		{ "DEPTH_COMPONENT", 9, 1, GL_DEPTH_COMPONENT },
		{ "STENCIL_INDEX", 17, 1, GL_STENCIL_INDEX },
		{ "BGR", 35, 3, 0 },
		{ "BGRA", 36, 4, 0 },
		{ "LUMINANCE", 65, 1, 0 },
		{ "LUMINANCE_ALPHA", 66, 2, 0 }
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.name);
		PixelComponents comp = lexical_cast<PixelComponents>(r.name);
		EXPECT_EQ(r.code, comp);
		EXPECT_EQ(r.name, lexical_cast<std::string>(comp));
		EXPECT_EQ(r.channels, get_component_count(comp));
		if(r.gl)
			EXPECT_EQ(r.gl, get_gl_components(comp));
		else
			EXPECT_EQ("get_gl_components", error_text<std::invalid_argument>([&]{ get_gl_components(comp); }));
	}
	// 5 is the code of none of the rows. The GL mapping throws for it, while the conversion to
	// text still gives the number, so that it can be shown in a message.
	EXPECT_EQ("get_gl_components",
		error_text<std::invalid_argument>([]{ get_gl_components(static_cast<PixelComponents>(5)); }));
	EXPECT_EQ("PixelComponents(0x5)", lexical_cast<std::string>(static_cast<PixelComponents>(5)));
}

TEST(PixelComponents, Swizzles)
{
	// The visible components are what the caller sees and the stored ones are what the texture
	// holds; the swizzle turns the second into the first. LUMINANCE with R_TO_LUMINANCE is kept as
	// RED.
	struct Row { PixelComponents visible; ComponentSwizzle swizzle; PixelComponents stored; };
	const Row rows[] =
	{
		{ LUMINANCE, R_TO_LUMINANCE, RED },
		{ LUMINANCE_ALPHA, RG_TO_LUMINANCE_ALPHA, RG },
		{ BGR, RGB_TO_BGR, RGB },
		{ BGRA, RGB_TO_BGR, RGBA },
		{ RGB, RGBA_TO_RGB, RGBA },
		{ BGR, RGBA_TO_RGB, BGRA },
		{ BGRA, NO_SWIZZLE, BGRA },
		{ DEPTH_COMPONENT, NO_SWIZZLE, DEPTH_COMPONENT }
	};
	for(const Row& r: rows)
	{
		// The two functions are inverses, so each row is checked in both directions. BGR through
		// RGBA_TO_RGB gives BGRA, and BGRA through the same swizzle gives BGR again.
		EXPECT_EQ(r.stored, swizzle_components(r.visible, r.swizzle)) << r.visible << ' ' << r.swizzle;
		EXPECT_EQ(r.visible, get_visible_components(r.stored, r.swizzle)) << r.stored << ' ' << r.swizzle;
	}

	// A swizzle is accepted only with visible components that it can produce: R_TO_LUMINANCE
	// cannot give RGB, and RGBA_TO_RGB cannot give RGBA.
	const Row refused[] =
	{
		{ RED, RGB_TO_BGR, RED },
		{ RGBA, RGBA_TO_RGB, RGBA },
		{ LUMINANCE, RG_TO_LUMINANCE_ALPHA, RED },
		{ RGB, R_TO_LUMINANCE, RGB }
	};
	for(const Row& r: refused)
		EXPECT_EQ("swizzle_components",
			error_text<std::invalid_argument>([&]{ swizzle_components(r.visible, r.swizzle); }));
	// The inverse direction reports its refusals under the name swizzle_components too.
	EXPECT_EQ("swizzle_components", error_text<std::invalid_argument>([]{ get_visible_components(BGR, RGB_TO_BGR); }));
	EXPECT_EQ("swizzle_components", error_text<std::invalid_argument>([]{ get_visible_components(RED, RGBA_TO_RGB); }));
}

TEST(PixelComponents, FromImageFormats)
{
	// Image codes 0 to 8: COLOR_INDEX, LUMINANCE, LUMINANCE_ALPHA, RGB, RGBA, RGBX, BGR, BGRA, BGRX.
	const PixelComponents expected[] = { LUMINANCE, LUMINANCE_ALPHA, RGB, RGBA, RGBA, BGR, BGRA, BGRA };
	// Code 0 is left out here because it must be refused, hence the shift by one in the index. The
	// formats with a padding channel, codes 5 and 8, map to RGBA and BGRA, as the padding still
	// takes up a fourth component.
	for(unsigned code=1; code<=8; ++code)
		EXPECT_EQ(expected[code-1], pixelformat_from_graphics(static_cast<Qor::Graphics::PixelFormat>(code))) << code;
	// Tries the code on each side of the accepted range and the largest unsigned value.
	for(unsigned code: { 0u, 9u, 0xFFFFFFFFu })
		EXPECT_EQ("pixelformat_from_graphics",
			error_text<std::invalid_argument>([&]{ pixelformat_from_graphics(static_cast<Qor::Graphics::PixelFormat>(code)); }));
}

TEST(PixelFormat, FromImageFiles)
{
	// The image loaders' own fixtures, made by ImageMagick.
	struct Row { const char* file; bool srgb; PixelFormat expected; };
	// rgb.png is listed twice to show that the caller's flag alone decides between RGB8 and SRGB8.
	// The BMP rows expect blue first.
	const Row rows[] =
	{
		{ "rgb.png", false, RGB8 },
		{ "rgb.png", true, SRGB8 },
		{ "rgba.png", true, SRGB8_ALPHA8 },
		{ "gray.png", false, LUMINANCE8 },
		{ "gray_alpha.png", false, LUMINANCE8_ALPHA8 },
		{ "photo.jpg", false, RGB8 },
		{ "rgb24.bmp", false, BGR8 },
		{ "rgb32.bmp", false, BGRA8 }
	};
	for(const Row& r: rows)
	{
		Qor::Graphics::Image image;
		image.load_file(std::string(QOR_TEST_IMAGES)+"/"+r.file);
		EXPECT_EQ(r.expected, pixelformat_from_image(image, r.srgb)) << r.file;
	}

	// A palette image carries colour indices, which have no pixel format here. The error bears the
	// name of pixelformat_from_graphics although the call goes through pixelformat_from_image.
	Qor::Graphics::Image palette;
	palette.load_file(std::string(QOR_TEST_IMAGES)+"/palette8.bmp");
	EXPECT_EQ("pixelformat_from_graphics", error_text<std::invalid_argument>([&]{ pixelformat_from_image(palette, false); }));
}
