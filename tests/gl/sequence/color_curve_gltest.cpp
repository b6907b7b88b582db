// The colour curve on Mesa: its curve texture, and colours through a sequence.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sequence/color_curve.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/pass_fixture.h"

using namespace Qor::GL;
using ColorCurveTest = QorTest::PassTest;

namespace {

// Checks the colour curve in two ways: by reading its 256-entry lookup texture back, and by
// drawing flat colours through a sequence that ends in the pass. Both tests compare with fixed
// numbers. The second binds its scene and pass to the names "content" and "curve" in this text, so
// the names must match. With hdr on, inputs above 1 can reach the pass; clamped early, 1.5 would
// look like 1.
const char sequence_text[] =
	"hdr true;\n"
	"renderable \"content\";\n"
	"step \"\" \"content\";\n"
	"postprocessor \"curve\";\n";

} // namespace

TEST_F(ColorCurveTest, CurveTextureHoldsTheEntries)
{
	ColorCurve cc;
	cc.set_gamma(2.2f);
	std::vector<int> curve = read_bytes(cc.get_curve(), 256, GL_TEXTURE_1D);
	// Four numbers per texel, so entry i's red is at i*4. For gamma 2.2, entry 1 is
	// 255*(1/255)^(1/2.2) = 20.5, stored as 21.
	EXPECT_EQ((std::vector<int>{ 0, 21, 136, 186, 255 }), (std::vector<int>{ curve[0], curve[4], curve[64*4], curve[128*4], curve[255*4] }));
	cc.set_srgb();
	curve = read_bytes(cc.get_curve(), 256, GL_TEXTURE_1D);
	EXPECT_EQ((std::vector<int>{ 13, 22, 56, 188, 255 }), (std::vector<int>{ curve[4], curve[8], curve[40], curve[128*4], curve[254*4] }));

	// NAN compares false with both bounds, so a check written only as "below or above" would let
	// it through.
	for(float bad: { 0.0f, 1.5f, NAN })
		EXPECT_EQ("ColorCurve::set_brightness_response", QorTest::error_text<std::invalid_argument>([&]{ cc.set_brightness_response(bad); }));
	for(float bad: { 0.09f, 10.5f, NAN, INFINITY })
		EXPECT_EQ("ColorCurve::set_gamma", QorTest::error_text<std::invalid_argument>([&]{ cc.set_gamma(bad); }));
	// Both ends of the range must be accepted. Gamma 10 comes last because its curve is read
	// below.
	cc.set_gamma(0.1f);
	cc.set_gamma(10.0f);
	// A refused gamma leaves the last curve: (1/255)^0.1 is 147/255.
	EXPECT_EQ(147, read_bytes(cc.get_curve(), 256, GL_TEXTURE_1D)[4]);
}

TEST_F(ColorCurveTest, ColoursThroughAPass)
{
	const struct
	{
		PixelFormat format;
		Color input;
		float gamma;
		// In the over-bright row, (1.5, 0.75, 0)/1.5 is (1, 0.5, 0), and halfway to white is (1,
		// 0.75, 0.5).
		Color expected;
		float tolerance;
	} rows[] = {
		// Entry i is read for input i/255.
		{ RGBA8, Color(1/255.0f, 128/255.0f, 64/255.0f, 0.5f), 2.2f, Color(21/255.0f, 186/255.0f, 136/255.0f, 0.5f), 1.01f/255 },
		{ RGBA8, Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, Color(128/255.0f, 128/255.0f, 128/255.0f, 1.0f), 1.01f/255 },
		// Over-bright: clipped to brightness 1 and desaturated by half.
		{ RGBA32F, Color(1.5f, 0.75f, 0.0f, 1.0f), 1.0f, Color(1.0f, 0.75f, 0.5f, 1.0f), 1.01f/255 },
		{ RGBA32F, Color(3.0f, 3.0f, 3.0f, 0.25f), 1.0f, Color(1.0f, 1.0f, 1.0f, 0.25f), 1e-5f },
		{ RGBA32F, Color(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, Color(0.0f, 0.0f, 0.0f, 1.0f), 1e-5f },
	};
	auto tmpl = load_template(sequence_text);
	// These keep each row's objects alive, so no later one reuses an address the shared renderer
	// has seen. Sequences are declared last and so destroyed before the passes and patches they
	// were built with.
	std::vector<std::unique_ptr<QorTest::Patch>> patches;
	std::vector<std::unique_ptr<ColorCurve>> passes;
	std::vector<std::unique_ptr<Sequence>> sequences;
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.input.r);
		make_caller(4, 4, row.format);
		patches.push_back(std::make_unique<QorTest::Patch>(row.input, row.input, Rect(0, 0, 4, 4)));
		passes.push_back(std::make_unique<ColorCurve>());
		ColorCurve& cc = *passes.back();
		cc.set_brightness_response(1.0f);
		cc.set_gamma(row.gamma);
		SequenceBuilder builder(*tmpl);
		builder.set_renderable("content", *patches.back());
		builder.set_postprocessor("curve", cc);
		sequences.push_back(builder.build(caller->get_framebuffer()));
		Sequence* seq = sequences.back().get();
		seq->render(renderer, Tag());
		// The patch fills the target with one colour, so checking the first texel is enough.
		std::vector<float> out = read_floats(output(), 16);
		EXPECT_NEAR(row.expected.r, out[0], row.tolerance);
		EXPECT_NEAR(row.expected.g, out[1], row.tolerance);
		EXPECT_NEAR(row.expected.b, out[2], row.tolerance);
		// Alpha bypasses the curve, but 0.5 has no exact byte value, hence a fixed tolerance of
		// one byte step.
		EXPECT_NEAR(row.expected.a, out[3], 1.01f/255);
	}
}
