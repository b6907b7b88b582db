/*
 * Loads blend, depth and stencil states from short texts and checks the stored values and which
 * statements switch a state on. Each helper runs the loader of a default object through load_text
 * under a fixed file name and returns the object by value. The error test calls the same helpers
 * and expects that file name and the line of the bad statement in the message.
 */
#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/pipeline/blend.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/stencil_test.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using Qor::DataFile::data_error;
using QorTest::error_text;
using QorTest::load_text;

namespace {

// Each call starts from a default Blend, so a check on a field that the text does not mention is a
// check of its default.
Blend load_blend(const std::string& text)
{
	Blend blend;
	Blend::Loader loader(blend);
	load_text(loader, text, "blend.txt");
	return blend;
}

DepthTest load_depth(const std::string& text)
{
	DepthTest depth;
	DepthTest::Loader loader(depth);
	load_text(loader, text, "depth.txt");
	return depth;
}

StencilTest load_stencil(const std::string& text)
{
	StencilTest stencil;
	StencilTest::Loader loader(stencil);
	load_text(loader, text, "stencil.txt");
	return stencil;
}

} // namespace

TEST(BlendLoaderTest, StatementsAndWhetherTheyTurnBlendingOn)
{
	// Setting the constant colour does not turn blending on by itself.
	Blend b = load_blend("constant 1 0 0 1;");
	EXPECT_FALSE(b.enabled);
	EXPECT_EQ(1.0f, b.constant.r);
	EXPECT_EQ(0.0f, b.constant.g);
	EXPECT_EQ(1.0f, b.constant.a);

	b = load_blend("factors SRC_ALPHA ONE_MINUS_SRC_ALPHA;");
	EXPECT_TRUE(b.enabled);
	EXPECT_EQ(ADD, b.equation);
	EXPECT_EQ(SRC_ALPHA, b.src_factor);
	EXPECT_EQ(ONE_MINUS_SRC_ALPHA, b.dst_factor);
	EXPECT_EQ(ColorWriteMask::ALL, b.write_mask);

	// An equation alone turns blending on too, with the factors left at ONE and ZERO.
	b = load_blend("equation MAX;");
	EXPECT_TRUE(b.enabled);
	EXPECT_EQ(MAX, b.equation);
	EXPECT_EQ(ONE, b.src_factor);
	EXPECT_EQ(ZERO, b.dst_factor);

	b = load_blend("alpha_to_coverage true;");
	EXPECT_FALSE(b.enabled);
	EXPECT_TRUE(b.alpha_to_coverage);

	// Two arguments are the factors, with ADD as the equation; with three, the equation comes
	// first.
	Blend c(CONSTANT_COLOR, ONE);
	EXPECT_TRUE(c.enabled);
	EXPECT_EQ(ADD, c.equation);
	Blend d(MIN, ONE, ONE);
	EXPECT_EQ(MIN, d.equation);
}

TEST(DepthStencilLoaderTest, StatementsAndWhetherTheyTurnTheTestOn)
{
	// Turning writes off leaves the test disabled; a compare statement or the constructor with a
	// predicate enables it.
	DepthTest d = load_depth("write false;");
	EXPECT_FALSE(d.enabled);
	EXPECT_FALSE(d.write);
	EXPECT_EQ(LESS, d.compare);
	d = load_depth("compare GEQUAL;");
	EXPECT_TRUE(d.enabled);
	EXPECT_EQ(GEQUAL, d.compare);
	EXPECT_TRUE(d.write);
	DepthTest occluder(LEQUAL, false);
	EXPECT_TRUE(occluder.enabled);

	// The three actions are, in order, for stencil fail, depth fail and depth pass. Neither they
	// nor the reference enable the test, which takes a compare statement as in the next text.
	StencilTest s = load_stencil("actions KEEP INCR_WRAP REPLACE;\nreference 7;");
	EXPECT_FALSE(s.enabled);
	EXPECT_EQ(KEEP, s.stencil_fail_op);
	EXPECT_EQ(INCR_WRAP, s.depth_fail_op);
	EXPECT_EQ(REPLACE, s.depth_pass_op);
	EXPECT_EQ(7u, s.reference);
	EXPECT_EQ(ALWAYS, s.compare);
	s = load_stencil("actions KEEP INCR_WRAP REPLACE;\nreference 7;\ncompare EQUAL;");
	EXPECT_TRUE(s.enabled);
	EXPECT_EQ(EQUAL, s.compare);
}

TEST(DepthStencilLoaderTest, BadStatementsNameTheFileAndLine)
{
	// load is a plain function pointer, so the lambdas below must not capture anything or they
	// would no longer convert to it.
	struct Row { std::string (*load)(const std::string&); const char* text; const char* message; };
	auto blend = [](const std::string& t) { return error_text<data_error>([&]{ load_blend(t); }); };
	auto depth = [](const std::string& t) { return error_text<data_error>([&]{ load_depth(t); }); };
	auto stencil = [](const std::string& t) { return error_text<data_error>([&]{ load_stencil(t); }); };
	const Row rows[] =
	{
		{ blend, "equation ADD;\nfactors SRC_ALPHA ONE_MINUS;",
			"blend.txt:2: Qor::lexical_error (conversion of 'ONE_MINUS' to BlendFactor)" },
		{ blend, "equation add;", "blend.txt:1: Qor::lexical_error (conversion of 'add' to BlendEquation)" },
		{ depth, "compare Lequal;", "depth.txt:1: Qor::lexical_error (conversion of 'Lequal' to Predicate)" },
		{ stencil, "\nactions KEEP KEEP ZERO;", "stencil.txt:2: Qor::lexical_error (conversion of 'ZERO' to StencilOp)" },
	};
	for(const Row& r: rows)
		EXPECT_EQ(r.message, r.load(r.text)) << r.text;

	// A number where a name belongs is refused too.
	std::string wrong_kind = blend("factors 1 0;");
	// Just the file and line are compared, which leaves the wording of the rest open.
	EXPECT_EQ(0u, wrong_kind.find("blend.txt:1: ")) << wrong_kind;
}
