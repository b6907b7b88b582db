/*
 * Checks two functions against tables, without a GL device: the mipmap count for a size and the
 * swizzle a component order needs.
 */
#include <gtest/gtest.h>
#include "gl/texture.h"

using namespace Qor::GL;

TEST(Texture, CountLevels)
{
	// The count is floor(log2(size))+1, and 0 for size 0, so 257 gives 9 just as 256 does.
	const struct { unsigned size, levels; } cases[] =
	{
		{ 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 256, 9 }, { 257, 9 },
		{ 1023, 10 }, { 1024, 11 }, { 4096, 13 }, { 0xFFFFFFFFU, 32 }
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.levels, Texture::count_levels(c.size)) << c.size;
}

TEST(Texture, RequiredSwizzle)
{
	const struct { PixelComponents comp; ComponentSwizzle swizzle; } cases[] =
	{
		{ RED, NO_SWIZZLE }, { RG, NO_SWIZZLE }, { RGB, NO_SWIZZLE }, { RGBA, NO_SWIZZLE },
		{ DEPTH_COMPONENT, NO_SWIZZLE }, { STENCIL_INDEX, NO_SWIZZLE },
		{ BGR, RGB_TO_BGR }, { BGRA, RGB_TO_BGR },
		{ LUMINANCE, R_TO_LUMINANCE }, { LUMINANCE_ALPHA, RG_TO_LUMINANCE_ALPHA }
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.swizzle, get_required_swizzle(c.comp)) << int(c.comp);
}
