// The vignette on Mesa: its uniforms, refused parameters, and the darkening of
// a white picture against python3's computation of both factors.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "demoscene/vignette.h"
#include "gl/pipeline/clear_value.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/demoscene/effect_types.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/python_oracle.h"

using namespace Qor;
using namespace Qor::GL;
using DemoScene::Vignette;
using QorTest::uniform_floats;
using VignetteTest = QorTest::EffectTest;

TEST_F(VignetteTest, UniformsAndRefusedParameters)
{
	// The longer side keeps a scale of 1 and the shorter one shrinks by the ratio of the sides:
	// 16:9 gives 9/16 = 0.5625 for y, and 0.5 gives 0.5 for x. Distances are thus round on the
	// screen, not stretched with the picture.
	const struct
	{
		float aspect;
		std::vector<float> coord_scale;
	} aspects[] = {
		{ 16.0f/9.0f, { 1.0f, 0.5625f } },
		{ 0.5f, { 0.5f, 1.0f } },
		{ 1.0f, { 1.0f, 1.0f } },
	};
	for(const auto& row: aspects)
	{
		Vignette vignette(row.aspect);
		EXPECT_EQ(row.coord_scale, uniform_floats(vignette.get_shader_data(), "coord_scale")) << row.aspect;
	}

	Vignette vignette(1.0f);
	const ProgramData& data = vignette.get_shader_data();
	// With centre 1 and spread 0.5 the values are centre, spread, spread squared and pi times
	// spread squared.
	const std::vector<float> optical = { 1.0f, 0.5f, 0.25f, 3.1415927f*0.25f };
	// The squares of centre-spread and centre+spread: 0.5*0.5 and 1.5*1.5.
	const std::vector<float> range = { 0.25f, 2.25f };
	EXPECT_EQ(optical, uniform_floats(data, "optical"));
	EXPECT_EQ(range, uniform_floats(data, "optical_range"));
	ASSERT_EQ(1u, uniform_floats(data, "natural").size());
	// The factor is (1/sqrt(2^-stops)-1)/distance^2; one stop at distance 1 gives sqrt(2)-1.
	EXPECT_NEAR(0.414214f, uniform_floats(data, "natural")[0], 1e-6f);

	// The spread may be neither negative nor greater than the centre, and NaN is refused in either
	// place. Equal values are still accepted, as shown further down.
	const struct
	{
		float a;
		float b;
	} bad_optical[] = { { 0.5f, 1.0f }, { -1.0f, 0.0f }, { 1.0f, -0.1f }, { NAN, 0.0f }, { 1.0f, NAN } };
	for(const auto& row: bad_optical)
		EXPECT_EQ("Vignette::set_optical", QorTest::error_text<std::invalid_argument>([&]{ vignette.set_optical(row.a, row.b); })) << row.a << ' ' << row.b;
	// The distance is a divisor and so must be above zero; the stops may be zero but not negative.
	const struct
	{
		float a;
		float b;
	} bad_natural[] = { { 0.0f, 1.0f }, { -1.0f, 1.0f }, { 1.0f, -1.0f }, { NAN, 1.0f }, { 1.0f, NAN } };
	for(const auto& row: bad_natural)
		EXPECT_EQ("Vignette::set_natural", QorTest::error_text<std::invalid_argument>([&]{ vignette.set_natural(row.a, row.b); })) << row.a << ' ' << row.b;
	// Refused values leave the uniforms as they were.
	EXPECT_EQ(optical, uniform_floats(data, "optical"));
	EXPECT_EQ(range, uniform_floats(data, "optical_range"));

	vignette.set_optical(1.0f, 1.0f);
	EXPECT_EQ((std::vector<float>{ 0.0f, 4.0f }), uniform_floats(data, "optical_range"));
	// Without a spread both limits fall together, which makes a hard edge.
	vignette.set_optical(1.0f, 0.0f);
	EXPECT_EQ((std::vector<float>{ 1.0f, 1.0f }), uniform_floats(data, "optical_range"));
	vignette.set_natural(1.0f, 0.0f);
	EXPECT_EQ(std::vector<float>{ 0.0f }, uniform_floats(data, "natural"));
	// Two stops at distance 2: (1/sqrt(1/4)-1)/4 = 0.25.
	vignette.set_natural(2.0f, 2.0f);
	EXPECT_EQ(std::vector<float>{ 0.25f }, uniform_floats(data, "natural"));

	Vignette::Template tmpl;
	QorTest::load_statements(tmpl, "optical 2 0.5; natural 0.5 1;");
	std::unique_ptr<PostProcessor> made = tmpl.create(1920, 1080);
	// The cast is to a reference, so a template that made some other effect would throw here
	// instead of giving a null pointer.
	const ProgramData& made_data = dynamic_cast<const Vignette&>(*made).get_shader_data();
	EXPECT_EQ((std::vector<float>{ 1.0f, 0.5625f }), uniform_floats(made_data, "coord_scale"));
	EXPECT_EQ((std::vector<float>{ 2.0f, 0.5f, 0.25f, 3.1415927f*0.25f }), uniform_floats(made_data, "optical"));
	ASSERT_EQ(1u, uniform_floats(made_data, "natural").size());
	// Halving the distance to 0.5 makes the factor four times as large.
	EXPECT_NEAR(4*0.414214f, uniform_floats(made_data, "natural")[0], 1e-5f);
	// A bad pair from a data file fails when the sequence is built.
	QorTest::load_statements(tmpl, "optical 0.5 1;");
	EXPECT_EQ("Vignette::set_optical", QorTest::error_text<std::invalid_argument>([&]{ tmpl.create(64, 64); }));
}

TEST_F(VignetteTest, WhitePictureDarkensAsComputed)
{
	QorTest::register_effect_types();
	// The numbers of a row must repeat what its statements set, because the expected picture is
	// computed from them alone. The empty statements stand for the defaults. Wide, tall and square
	// sizes cover both directions of the coordinate scale.
	const struct
	{
		unsigned width;
		unsigned height;
		const char* statements;
		float optical[2];
		float natural[2];
	} rows[] = {
		{ 32, 18, "", { 1.0f, 0.5f }, { 1.0f, 1.0f } },
		{ 16, 32, "optical 0.8 0.3; natural 0.5 2;", { 0.8f, 0.3f }, { 0.5f, 2.0f } },
		// A hard edge at distance 0.7, no natural fall-off.
		{ 24, 24, "optical 0.7 0; natural 1 0;", { 0.7f, 0.0f }, { 1.0f, 0.0f } },
	};
	std::vector<std::unique_ptr<Sequence>> sequences;
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.statements);
		make_caller(row.width, row.height, RGBA8);
		auto tmpl = load_template((std::string(
			"renderable \"content\";\n"
			"step \"\" \"content\";\n"
			"postprocessor { type vignette; ")+row.statements+" };\n").c_str());
		// White makes each colour channel show the darkening factor itself, and the half alpha
		// shows that the effect leaves alpha alone.
		QorTest::Patch white(Color(1, 1, 1, 0.5f), Color(1, 1, 1, 0.5f), Rect(0, 0, row.width, row.height));
		SequenceBuilder builder(*tmpl);
		builder.set_renderable("content", white);
		sequences.push_back(builder.build(caller->get_framebuffer()));
		sequences.back()->render(renderer, Tag());
		std::vector<int> out = read_bytes(output(), row.width*row.height);

		// Works out the factor at each pixel centre. The optical part falls from 1 to 0 across the
		// spread and is 0.5 at the centre distance, where acos(0) is half of pi. With no spread
		// one of the first two branches takes every pixel, so nothing is divided by zero. The
		// natural part is squared, so at the given distance it comes to 2^-stops.
		std::string program =
			"import math\n"
			"w, h = "+std::to_string(row.width)+", "+std::to_string(row.height)+"\n"
			"center, spread = "+std::to_string(row.optical[0])+", "+std::to_string(row.optical[1])+"\n"
			"dist, stops = "+std::to_string(row.natural[0])+", "+std::to_string(row.natural[1])+"\n"
			"natural = (1/math.sqrt(2**-stops)-1)/dist**2\n"
			"sx, sy = min(1, w/h), min(1, h/w)\n"
			"for y in range(h):\n"
			" for x in range(w):\n"
			"  d = math.hypot((2*(x+0.5)/w-1)*sx, (2*(y+0.5)/h-1)*sy)\n"
			"  if d >= center+spread: o = 0\n"
			"  elif d <= center-spread: o = 1\n"
			"  else:\n"
			"   e = d-center\n"
			"   o = (spread**2*math.acos(e/spread)-math.sqrt(spread**2-e*e)*e)/(math.pi*spread**2)\n"
			"  c = 1/(1+d*d*natural)\n"
			"  print(o*c*c)\n";
		// One number per pixel, row by row. The factors are symmetric about the middle, so it does
		// not matter whether the rows read back start at the top or the bottom.
		std::vector<double> factors = QorTest::python_numbers(program);
		ASSERT_EQ(row.width*row.height, factors.size());
		int worst = 0;
		unsigned worst_at = 0;
		for(unsigned i=0; i<factors.size(); ++i)
			for(unsigned c=0; c<4; ++c)
			{
				// An alpha of 0.5 is 127.5 of 255, stored as 128; the colours are 255 times the
				// factor, rounded.
				int expected = (c==3 ? 128 : int(std::lround(255*factors[i])));
				int diff = std::abs(out[i*4+c]-expected);
				if(diff>worst)
				{
					worst = diff;
					worst_at = i;
				}
			}
		// One level is allowed for rounding. Only the worst pixel is reported, so a broken effect
		// gives one message and not thousands.
		EXPECT_LE(worst, 1) << "pixel " << worst_at%row.width << ", " << worst_at/row.width << ": " << out[worst_at*4] << " " << out[worst_at*4+3] << " " << factors[worst_at];
	}
}
