#include <cmath>
#include <gtest/gtest.h>
#include "gl/color.h"

using Qor::GL::Color;

TEST(Color, Construction)
{
	Color zero;
	EXPECT_EQ(0.0f, zero.a);
	Color opaque(0.1f, 0.2f, 0.3f);
	EXPECT_EQ(1.0f, opaque.a);
	EXPECT_EQ(0.2f, opaque.g);
}

TEST(Color, SrgbToLinear)
{
	Color half = Color(0.5f, 0.5f, 0.5f).to_linear();
	EXPECT_NEAR(0.2140411f, half.r, 1e-6f);
	EXPECT_EQ(half.r, half.g);
	EXPECT_EQ(half.r, half.b);
	EXPECT_EQ(1.0f, half.a);

	Color c = Color(0.04f, 0.0f, 1.0f, 0.25f).to_linear();
	EXPECT_EQ(0.04f/12.92f, c.r);
	EXPECT_EQ(0.0f, c.g);
	EXPECT_NEAR(1.0f, c.b, 1e-6f);
	EXPECT_EQ(0.25f, c.a);

	// The float nearest 0.04045 lies just below it and takes the linear segment;
	// the next float up takes the power curve, which meets it there.
	const float edge = 0.04045f;
	const float above = std::nextafter(edge, 1.0f);
	EXPECT_EQ(edge/12.92f, Color(edge, 0, 0).to_linear().r);
	float curve = Color(above, 0, 0).to_linear().r;
	EXPECT_NE(above/12.92f, curve);
	EXPECT_NEAR(edge/12.92f, curve, 1e-6f);
}
