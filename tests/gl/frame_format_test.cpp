/*
 * Checks how attachment codes are built, read back and gathered into a FrameFormat, without
 * creating a device. A base attachment takes on a pixel format or an index, the code can be turned
 * back into a pixel format, and the comma operator strings codes together. Invalid steps must
 * throw with the name of the function and leave their operand as it was.
 */
#include <stdexcept>
#include <gtest/gtest.h>
#include "gl/error.h"
#include "gl/frame_format.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using QorTest::error_text;

TEST(FrameAttachment, Typed)
{
	EXPECT_EQ(20, COLOR_ATTACHMENT);
	EXPECT_EQ(0xF941, DEPTH_ATTACHMENT);
	EXPECT_EQ(0xFC11, STENCIL_ATTACHMENT);

	struct Row { FrameAttachment a; PixelFormat pf; unsigned code; };
	// In these rows the last hex digit is the number of components, the next one the bytes of
	// each, and 0x100 marks floats. RGBA16F on colour 0 thus gives 0x100 + 0x20 + 4 = 0x0124, and
	// index 4 adds 4<<10 = 0x1000.
	const Row rows[] =
	{
		{ COLOR_ATTACHMENT, RGBA16F, 0x0124 },
		{ COLOR_ATTACHMENT, RGBA8, 0x0014 },
		{ COLOR_ATTACHMENT, SRGB8_ALPHA8, 0x0014 },
		{ COLOR_ATTACHMENT, R32F, 0x0141 },
		{ COLOR_ATTACHMENT, RG8, 0x0012 },
		{ COLOR_ATTACHMENT, make_pixelformat(RGB, SHORT, false), 0x0023 },
		{ static_cast<FrameAttachment>(0x1014), RGBA16F, 0x1124 },
		{ DEPTH_ATTACHMENT, DEPTH_COMPONENT32F, 0xF941 },
		{ DEPTH_ATTACHMENT, DEPTH_COMPONENT24, 0xF831 },
		{ STENCIL_ATTACHMENT, STENCIL_INDEX8, 0xFC11 }
	};
	for(const Row& r: rows)
		EXPECT_EQ(r.code, make_typed_attachment(r.a, r.pf)) << r.a << ' ' << unsigned(r.pf);

	// Swapped component order, luminance, and formats of the wrong kind for the attachment have no
	// code. The last column is not read here.
	const Row refused[] =
	{
		{ COLOR_ATTACHMENT, BGRA8, 0 },
		{ COLOR_ATTACHMENT, BGR8, 0 },
		{ COLOR_ATTACHMENT, LUMINANCE8, 0 },
		{ COLOR_ATTACHMENT, DEPTH_COMPONENT16, 0 },
		{ DEPTH_ATTACHMENT, RGBA8, 0 },
		{ DEPTH_ATTACHMENT, STENCIL_INDEX8, 0 },
		{ STENCIL_ATTACHMENT, DEPTH_COMPONENT32F, 0 }
	};
	for(const Row& r: refused)
		EXPECT_EQ("make_typed_attachment", error_text<std::invalid_argument>([&]{ make_typed_attachment(r.a, r.pf); }));
}

TEST(FrameAttachment, Indexed)
{
	EXPECT_EQ(0x1014, make_indexed_attachment(COLOR_ATTACHMENT, 4));
	// 61 is the highest index: 61<<10 = 0xF400, plus 0x14. Index 62 would reach 0xF800, where the
	// depth codes lie.
	EXPECT_EQ(0xF414, make_indexed_attachment(COLOR_ATTACHMENT, 61));
	EXPECT_EQ("make_indexed_attachment", error_text<std::out_of_range>([]{ make_indexed_attachment(COLOR_ATTACHMENT, 62); }));
	FrameAttachment color1 = make_indexed_attachment(COLOR_ATTACHMENT, 1);
	// Only colour 0 can be indexed. An attachment that already has an index is refused, even for
	// index 0.
	const FrameAttachment refused[] = { color1, DEPTH_ATTACHMENT, STENCIL_ATTACHMENT };
	for(FrameAttachment a: refused)
		EXPECT_EQ("make_indexed_attachment", error_text<std::invalid_argument>([&]{ make_indexed_attachment(a, 0); }));
}

TEST(FrameAttachment, PixelFormats)
{
	EXPECT_EQ(RGBA8, get_attachment_pixelformat(COLOR_ATTACHMENT));
	EXPECT_EQ(DEPTH_COMPONENT32F, get_attachment_pixelformat(DEPTH_ATTACHMENT));
	// The stencil format has no normalised bit; the attachment must give it back as it is.
	EXPECT_EQ(STENCIL_INDEX8, get_attachment_pixelformat(STENCIL_ATTACHMENT));

	// Typed and read back: float formats survive, integer ones come back unsigned normalised.
	const PixelFormat kept[] = { RGBA16F, R32F, RG8, RGB8, RGBA32F, DEPTH_COMPONENT16, DEPTH_COMPONENT24 };
	for(PixelFormat pf: kept)
	{
		// The base must suit the format, since a depth format on a colour attachment throws.
		FrameAttachment base = (get_components(pf)==DEPTH_COMPONENT ? DEPTH_ATTACHMENT : COLOR_ATTACHMENT);
		EXPECT_EQ(pf, get_attachment_pixelformat(make_typed_attachment(base, pf))) << unsigned(pf);
	}
	// SRGB8_ALPHA8 and RGBA8 share the code 0x0014, so the sRGB property is lost on the way back.
	EXPECT_EQ(RGBA8, get_attachment_pixelformat(make_typed_attachment(COLOR_ATTACHMENT, SRGB8_ALPHA8)));
	EXPECT_EQ(RGB16F, get_attachment_pixelformat(make_indexed_attachment(make_typed_attachment(COLOR_ATTACHMENT, RGB16F), 3)));
}

TEST(FrameFormat, Building)
{
	FrameFormat empty;
	EXPECT_EQ(0u, empty.size());
	EXPECT_EQ(0u, empty.get_samples());
	EXPECT_EQ(-1, empty.index(COLOR_ATTACHMENT));

	FrameFormat one = COLOR_ATTACHMENT;
	EXPECT_EQ(1u, one.get_samples());
	EXPECT_EQ(4u, FrameFormat(one).set_samples(4).get_samples());
	EXPECT_EQ(4u, FrameFormat().set_samples(4).get_samples());
	// 260 is 0x104, and the expected 4 is its low eight bits.
	EXPECT_EQ(4u, FrameFormat().set_samples(260).get_samples());

	// The outer parentheses make the commas operators, applied from left to right: a pixel format
	// or an index changes the attachment before it. The second entry becomes 0x14 + (1<<10) =
	// 0x0414.
	FrameFormat f = (COLOR_ATTACHMENT, RGBA16F, COLOR_ATTACHMENT, 1u, DEPTH_ATTACHMENT, DEPTH_COMPONENT24);
	ASSERT_EQ(3u, f.size());
	EXPECT_EQ(0x0124, f[0]);
	EXPECT_EQ(0x0414, f[1]);
	EXPECT_EQ(0xF831, f[2]);
	EXPECT_EQ(2, f.index(DEPTH_ATTACHMENT));
	// The search ignores the pixel format: plain colour 0 is 0x0014, yet it finds the entry
	// 0x0124.
	EXPECT_EQ(0, f.index(COLOR_ATTACHMENT));
	EXPECT_EQ(1, f.index(make_indexed_attachment(COLOR_ATTACHMENT, 1)));
	EXPECT_EQ(-1, f.index(STENCIL_ATTACHMENT));
	EXPECT_EQ(1u, f.get_samples());

	EXPECT_EQ(f, (COLOR_ATTACHMENT, RGBA16F, COLOR_ATTACHMENT, 1u, DEPTH_ATTACHMENT, DEPTH_COMPONENT24));
	EXPECT_NE(f, FrameFormat(f).set_samples(4));
	EXPECT_NE(f, (COLOR_ATTACHMENT, RGBA16F, COLOR_ATTACHMENT, 1u, DEPTH_ATTACHMENT));
}

TEST(FrameFormat, Limits)
{
	FrameFormat f;
	// Indices 0 to 6 fill the format, so the depth attachment below would be the eighth.
	for(unsigned i=0; i<FrameFormat::MAX_ATTACHMENTS; ++i)
		f = (f, make_indexed_attachment(COLOR_ATTACHMENT, i));
	EXPECT_EQ(7u, f.size());
	EXPECT_EQ("FrameFormat::operator,", error_text<invalid_operation>([&]{ f = (f, DEPTH_ATTACHMENT); }));
	EXPECT_EQ(7u, f.size());
	EXPECT_EQ(-1, f.index(DEPTH_ATTACHMENT));

	FrameFormat none;
	// A pixel format or an index needs an attachment before it to apply to.
	EXPECT_EQ("FrameFormat::operator,", error_text<invalid_operation>([&]{ (none, RGBA8); }));
	EXPECT_EQ("FrameFormat::operator,", error_text<invalid_operation>([&]{ (none, 2u); }));

	// A failed step leaves the operand unchanged.
	FrameFormat depth = DEPTH_ATTACHMENT;
	EXPECT_THROW((depth, RGBA8), std::invalid_argument);
	EXPECT_EQ(DEPTH_ATTACHMENT, depth[0]);
}
