// Bloom on Mesa: its kernel and targets, and a bright spot blurred against python's blur.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/error.h"
#include "gl/sequence/bloom.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/pass_fixture.h"
#include "tests/gl/sequence/python_oracle.h"

using namespace Qor::GL;
using BloomTest = QorTest::PassTest;
using QorTest::python_numbers;
using QorTest::uniform_floats;

TEST_F(BloomTest, TemplateMakesTargetsAndKernel)
{
	Bloom::Template tmpl;
	tmpl.size_divisor = 2;
	tmpl.radius = 1.0f;
	std::unique_ptr<PostProcessor> made = tmpl.create(1280, 720);
	const Bloom& bloom = dynamic_cast<const Bloom&>(*made);
	EXPECT_EQ(640u, bloom.get_target(0).get_width());
	EXPECT_EQ(360u, bloom.get_target(1).get_height());

	const ProgramData& data = bloom.get_shader_data();
	std::vector<float> size = uniform_floats(data, "size");
	ASSERT_EQ(1u, size.size());
	EXPECT_EQ(3, *reinterpret_cast<const int*>(size.data()));
	// The array keeps the default kernel's length; the shader reads 2·size+1 of it.
	std::vector<float> factors = uniform_floats(data, "factors");
	ASSERT_LE(7u, factors.size());
	EXPECT_NEAR(0.39905f, factors[3], 1e-5f);
	EXPECT_NEAR(0.00443f, factors[6], 1e-5f);
	EXPECT_EQ(std::vector<float>{ 0.2f }, uniform_floats(data, "strength"));

	Bloom& mut = const_cast<Bloom&>(bloom);
	for(float bad: { 0.0f, -1.0f, NAN, INFINITY })
		EXPECT_EQ("Bloom::set_radius", QorTest::error_text<std::invalid_argument>([&]{ mut.set_radius(bad); }));
	for(float bad: { -0.1f, 1.5f, NAN })
		EXPECT_EQ("Bloom::set_strength", QorTest::error_text<std::invalid_argument>([&]{ mut.set_strength(bad); }));
	// Refused values leave the uniforms as they were.
	EXPECT_EQ(factors, uniform_floats(data, "factors"));
	EXPECT_EQ(std::vector<float>{ 0.2f }, uniform_floats(data, "strength"));

	// A bad value fails when the template makes its post-processor.
	tmpl.strength = 2.0f;
	EXPECT_THROW(tmpl.create(64, 64), std::invalid_argument);

	// A divisor of 0 set in code is refused as the loader refuses it.
	tmpl.strength = 0.2f;
	tmpl.size_divisor = 0;
	EXPECT_EQ("PostProcessor::Template::Loader::size_divisor",
		QorTest::error_text<std::invalid_argument>([&]{ tmpl.create(64, 64); }));
}

TEST_F(BloomTest, BrightSpotSpreadsAsPythonsBlur)
{
	make_caller(16, 16, RGBA32F);
	auto tmpl = load_template(
		"hdr true;\n"
		"renderable \"content\";\n"
		"step \"\" \"content\";\n"
		"postprocessor { type bloom; radius 1; strength 0.25; };\n");
	QorTest::Patch spot(Color(0, 0, 0, 0), Color(4, 2, 1, 1), Rect(8, 8, 1, 1));
	SequenceBuilder builder(*tmpl);
	builder.set_renderable("content", spot);
	std::unique_ptr<Sequence> seq = builder.build(caller->get_framebuffer());
	seq->render(renderer, Tag());
	std::vector<float> out = read_floats(output(), 256);

	std::vector<double> expected = python_numbers(
		"import math\n"
		"w=[math.exp(-i*i/2) for i in range(-3,4)]; k=[x/sum(w) for x in w]\n"
		"b=lambda d: k[d+3] if abs(d)<=3 else 0\n"
		"for y in range(16):\n"
		"  for x in range(16): print(4*(0.75*(x==8 and y==8)+0.25*b(x-8)*b(y-8)))");
	ASSERT_EQ(256u, expected.size());
	for(unsigned i=0; i<256; ++i)
	{
		// Half-float targets hold about three decimal digits.
		EXPECT_NEAR(expected[i], out[i*4], 2e-3+expected[i]*1e-3) << i%16 << ',' << i/16;
		EXPECT_NEAR(out[i*4]/2, out[i*4+1], 1e-3) << i;
	}

	// Symmetric about the spot, and nothing beyond the kernel's three taps.
	for(int y=0; y<16; ++y)
		for(int x=0; x<16; ++x)
		{
			float v = out[(y*16+x)*4];
			if(std::abs(x-8)>3 || std::abs(y-8)>3)
			{
				EXPECT_EQ(0.0f, v) << x << ',' << y;
				continue;
			}
			EXPECT_EQ(v, out[(y*16+16-x)*4]) << x << ',' << y;
			EXPECT_EQ(v, out[((16-y)*16+x)*4]) << x << ',' << y;
		}
}
