// The builder on Mesa: frame formats against the device's four samples, and passes per build.
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/error.h"
#include "gl/render/render_target.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/pass_fixture.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;
using BuilderTest = QorTest::PassTest;

TEST_F(BuilderTest, SampleCountsAndTargets)
{
	QorTest::register_test_templates();
	const struct { const char* ms; unsigned targets; unsigned samples; bool hdr; } rows[] = {
		{ "", 2, 0, false },
		{ "multisample 2 8;", 3, 4, false },
		{ "multisample 4; hdr true;", 3, 4, true },
		{ "multisample 1;", 2, 1, false },
	};
	QorTest::LogRenderable content;
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.ms);
		std::string text = std::string(row.ms)+" renderable \"c\"; step \"\" \"c\"; postprocessor { type test_size; size_divisor 2; };";
		auto tmpl = load_template(text.c_str());
		SequenceBuilder builder(*tmpl);
		builder.set_renderable("c", content);
		std::unique_ptr<Sequence> seq = builder.build(40, 30);
		EXPECT_EQ(row.targets, seq->get_multisample_target() ? 3u : 2u);
		EXPECT_EQ(row.samples, seq->get_target_format().get_samples());
		EXPECT_EQ(row.hdr ? RGBA16F : RGBA8, get_attachment_pixelformat(seq->get_target_format()[0]));
		ASSERT_EQ(1u, seq->get_postprocessors().size());
		const auto& pass = dynamic_cast<const QorTest::SizePostProcessor&>(*seq->get_postprocessors()[0]);
		EXPECT_EQ(20u, pass.width);
		EXPECT_EQ(15u, pass.height);

		// A second build gets its own pass.
		std::unique_ptr<Sequence> again = builder.build(40, 30);
		EXPECT_NE(seq->get_postprocessors()[0], again->get_postprocessors()[0]);
	}

	// More samples than the device has are refused where the file says so, not when a view is built.
	const struct { const char* text; const char* error; } refusals[] = {
		{ "renderable \"c\";\nmultisample 8;", "test.seq:2: Qor::GL::incompatible_data (multisample 8 needs more samples than the device's maximum of 4)" },
		{ "multisample 5 8;", "test.seq:1: Qor::GL::incompatible_data (multisample 5 needs more samples than the device's maximum of 4)" },
	};
	for(const auto& r: refusals)
		EXPECT_EQ(r.error, QorTest::error_text<Qor::DataFile::data_error>([&]{ load_template(r.text); }));

	// Without post-processors, or without a size, there are no targets.
	auto tmpl = load_template("multisample 4 8; hdr true; renderable \"c\";");
	SequenceBuilder plain(*tmpl);
	plain.set_renderable("c", content);
	EXPECT_EQ(nullptr, plain.build(40, 30)->get_target(0));
	EXPECT_EQ(nullptr, plain.build(0, 30)->get_target(0));
}
