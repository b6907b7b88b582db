/*
 * Checks the kernel, curve, sample and rotation tables against the same formulas worked out in
 * double precision by python3. Each test fills a table, has python_numbers run a short program and
 * parse what it prints, and compares the entry counts before the values, so that a wrong length
 * stops the test before anything is indexed. The programs are passed to the shell inside single
 * quotes, so they may only use double quotes themselves.
 */
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sequence/detail/post_tables.h"
#include "tests/gl/sequence/python_oracle.h"

using namespace Qor::GL::Internal;
using QorTest::python_numbers;

TEST(PostTables, BloomKernelIsPythonsGaussian)
{
	// The half width is int(r*3) capped at 9: 0.3 gives 0 and a single weight of 1, 1 gives 3, 2
	// gives 6, and 10 would give 30 but is cut to 9. At 1e30 the cap still holds and the 19
	// weights come out practically equal.
	for(float radius: { 0.3f, 1.0f, 2.0f, 10.0f, 1e30f })
	{
		SCOPED_TRACE(radius);
		float factors[2*max_bloom_half_width+1];
		unsigned n = compute_bloom_kernel(radius, factors);

		std::vector<double> expected = python_numbers(
			"import math\n"
			"r="+std::to_string(radius)+"\n"
			"n=min(int(r*3),9)\n"
			"w=[math.exp(-i*i/(2*r*r)) for i in range(-n,n+1)]\n"
			"print(n, *[x/sum(w) for x in w])");
		// Python prints n and then 2*n+1 weights.
		ASSERT_EQ(expected.size(), 2*n+2);
		EXPECT_EQ(expected[0], n);
		for(unsigned i=0; i<=2*n; ++i)
			EXPECT_NEAR(expected[i+1], factors[i], 2e-7) << i;
	}
}

TEST(PostTables, CurvesArePythonsPowers)
{
	// Within one step where the float product lands on a half.
	const struct { float gamma; const char* python; } curves[] = {
		{ 1.0f, "[int(i/255*255+0.5) for i in range(256)]" },
		{ 2.2f, "[int((i/255)**(1/2.2)*255+0.5) for i in range(256)]" },
		{ 0.0f, "[0]+[int(((i/255)**(1/2.4)*1.055-0.055)*255+0.5) for i in range(1,256)]" },
	};
	for(const auto& c: curves)
	{
		SCOPED_TRACE(c.python);
		std::uint8_t curve[256];
		// A gamma of 0 only marks the sRGB row. Its program puts entry 0 in by hand, because the
		// power formula would go negative there; 1/255 is already past the curve's linear part.
		if(c.gamma)
			compute_gamma_curve(c.gamma, curve);
		else
			compute_srgb_curve(curve);
		std::vector<double> expected = python_numbers(std::string("print(*")+c.python+")");
		ASSERT_EQ(256u, expected.size());
		for(unsigned i=0; i<256; ++i)
			EXPECT_NEAR(expected[i], curve[i], 1) << i;
	}

	// The entries that the documentation of the curves names.
	std::uint8_t curve[256];
	compute_gamma_curve(2.2f, curve);
	EXPECT_EQ((std::vector<int>{ 0, 21, 136, 186, 255 }), (std::vector<int>{ curve[0], curve[1], curve[64], curve[128], curve[255] }));
	compute_srgb_curve(curve);
	EXPECT_EQ((std::vector<int>{ 0, 13, 22, 56, 188, 255, 255 }),
		(std::vector<int>{ curve[0], curve[1], curve[2], curve[10], curve[128], curve[254], curve[255] }));
}

TEST(PostTables, OcclusionSamplesArePythons)
{
	for(unsigned n: { 1u, 16u, 128u })
	{
		SCOPED_TRACE(n);
		std::vector<float> points(n*3);
		compute_occlusion_samples(n, points.data());
		// The eight bits of i are reversed to spread the angles: 1 becomes 128/256, half a turn,
		// with d = 0.9*0.25+0.1 = 0.325.
		std::vector<double> expected = python_numbers(
			"import math\n"
			"n="+std::to_string(n)+"\n"
			"for i in range(n):\n"
			"  f=i/n; r=math.sqrt(1-f*f); c=int(format(i&255,\"08b\")[::-1],2)/256\n"
			"  t=c*2*math.pi; d=0.9*c*c+0.1\n"
			"  print(d*f*math.cos(t), d*f*math.sin(t), d*r)");
		ASSERT_EQ(points.size(), expected.size());
		for(unsigned i=0; i<points.size(); ++i)
			EXPECT_NEAR(expected[i], points[i], 1e-6) << i;
	}
}

TEST(PostTables, RotationTexelsArePythons)
{
	std::uint8_t texels[64];
	compute_occlusion_rotations(texels);
	// The angle advances 7/16 of a turn per texel, giving 16 different directions, and the last
	// byte alternates like a chessboard over rows of four.
	std::vector<double> expected = python_numbers(
		"import math\n"
		"for i in range(16):\n"
		"  a=7*i/16*2*math.pi; g=int((math.sin(a)*0.5+0.5)*255)\n"
		"  print(int((math.cos(a)*0.5+0.5)*255), g, 255-g, 255 if (i+i//4)%2 else 0)");
	ASSERT_EQ(64u, expected.size());
	for(unsigned i=0; i<64; ++i)
		EXPECT_NEAR(expected[i], texels[i], 1) << i;
	EXPECT_EQ((std::vector<int>{ 255, 127, 128, 0 }), (std::vector<int>{ texels[0], texels[1], texels[2], texels[3] }));
}
