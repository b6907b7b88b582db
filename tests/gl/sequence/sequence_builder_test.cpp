/*
 * Builds sequences from templates given as text and inspects the result, then drives the sequence
 * class directly for what needs no template. A description is loaded through a collection, a
 * builder gets renderables and post-processors for the open slots, and a build yields a sequence
 * whose steps and clear values are read back. Slots are filled in the order the template lists
 * them, so an effect sees what stands above it or what the caller has set. Failures are compared
 * by their text.
 */
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;
using QorTest::LogRenderable;
using QorTest::TemplateCollection;
using QorTest::WrapEffect;

namespace {

// Both "outer" and "nested" refer to a slot declared further down, so what they receive depends on
// whether the caller has set that slot before the build.
const char layered[] =
	"renderable \"content\";\n"
	"effect \"outer\" { type test_wrap; content \"inner\"; };\n"
	"effect \"inner\" { type test_wrap; content \"content\"; enable_for_method \"shadow\"; };\n"
	"renderable \"named\" \"mesh\";\n"
	"sequence \"nested\" \"nested.seq\" { renderable \"x\" \"content\"; renderable \"y\" \"open\"; };\n"
	"renderable \"open\";\n"
	"clear { color 0 0 1 1; depth 0.5; };\n"
	"step \"\" \"outer\" { depth_test LEQUAL; };\n"
	"step \"shadow\" \"named\";\n"
	"step \"\" \"nested\";\n";

} // namespace

TEST(SequenceBuilder, FillsSlotsInTemplateOrder)
{
	TemplateCollection coll;
	// Must be added before the load, since the outer description names this file in its sequence
	// statement. Here "x" is open, while "y" has a default.
	coll.files.add_object("nested.seq", "renderable \"x\"; renderable \"y\" \"floor\"; step \"n\" \"x\"; step \"n\" \"y\";");
	// "outer" wraps "inner", which comes later: the content slot is empty when "outer" is made.
	const SequenceTemplate& bad = coll.load("t.seq", layered);
	LogRenderable content("content");
	SequenceBuilder builder(bad);
	builder.set_renderable("content", content);
	builder.set_renderable("open", content);
	EXPECT_EQ("WrapTemplate::create", QorTest::error_text<invalid_operation>([&]{ builder.build(); }));

	// The caller can fill the content slot of "outer" itself.
	LogRenderable other("other");
	builder.set_renderable("inner", other);
	// The failed build leaves the builder usable: its slots still hold what the caller set before.
	std::unique_ptr<Sequence> seq = builder.build();
	// ASSERT ends the test on a wrong count, because the lines below index the steps unchecked.
	ASSERT_EQ(3u, seq->get_steps().size());
	const Sequence::Step& first = seq->get_steps()[0];
	const auto* outer = dynamic_cast<const WrapEffect*>(&first.get_renderable());
	ASSERT_TRUE(outer);
	EXPECT_EQ(&other, &outer->get_content());
	EXPECT_TRUE(first.get_depth_test().enabled);
	EXPECT_EQ(LEQUAL, first.get_depth_test().compare);
	EXPECT_EQ(Tag("shadow"), seq->get_steps()[1].get_tag());
	EXPECT_EQ(coll.mesh, &seq->get_steps()[1].get_renderable());

	// The nested sequence gets the outer "content"; its own "y" keeps the named floor
	// because the outer "open" holds the caller's renderable, which replaces it.
	const auto* nested = dynamic_cast<const Sequence*>(&seq->get_steps()[2].get_renderable());
	ASSERT_TRUE(nested);
	ASSERT_EQ(2u, nested->get_steps().size());
	EXPECT_EQ(&content, &nested->get_steps()[0].get_renderable());
	EXPECT_EQ(&content, &nested->get_steps()[1].get_renderable());
	EXPECT_EQ(Tag("n"), nested->get_steps()[0].get_tag());

	EXPECT_TRUE(seq->get_clear_enabled());
	ASSERT_EQ(1u, seq->get_clear_colors().size());
	EXPECT_EQ(1.0f, seq->get_clear_colors()[0].b);
	EXPECT_EQ(0.5f, seq->get_clear_depth());
}

TEST(SequenceBuilder, EffectsAreMadePerBuildAndFollowTheirTemplate)
{
	TemplateCollection coll;
	const SequenceTemplate& tmpl = coll.load("t.seq",
		"renderable \"content\";\n"
		"effect \"fx\" { type test_wrap; content \"content\"; enable_for_method \"a\"; enable_for_method \"a\"; };\n"
		"step \"\" \"fx\";\n");
	LogRenderable content("content");
	SequenceBuilder builder(tmpl);
	builder.set_renderable("content", content);
	std::unique_ptr<Sequence> one = builder.build();
	std::unique_ptr<Sequence> two = builder.build();
	const auto& fx1 = dynamic_cast<const WrapEffect&>(one->get_steps()[0].get_renderable());
	const auto& fx2 = dynamic_cast<const WrapEffect&>(two->get_steps()[0].get_renderable());
	// Both sequences are still alive, so two addresses do mean two effects and not one address
	// used again.
	EXPECT_NE(&fx1, &fx2);
	EXPECT_EQ(&content, &fx1.get_content());
	// The empty tag is enabled although the template lists "a" alone, and naming "a" twice is
	// accepted.
	EXPECT_TRUE(fx1.is_enabled_for_method(Tag()));
	EXPECT_TRUE(fx1.is_enabled_for_method("a"));
	EXPECT_FALSE(fx1.is_enabled_for_method("b"));
}

TEST(SequenceBuilder, Failures)
{
	TemplateCollection coll;
	coll.files.add_object("inner.seq", "renderable \"x\";");
	// An expected error is either the function that refused or, in quotes, the name that could not
	// be found.
	const struct
	{
		const char* text;
		const char* error;
	} rows[] = {
		{ "renderable \"open\"; step \"\" \"open\";", "SequenceBuilder::build" },
		{ "renderable \"r\" \"mesh\"; step \"\" \"missing\";", "\"missing\"" },
		{ "renderable \"r\" \"mesh\"; sequence \"s\" \"inner.seq\" { renderable \"x\" \"nowhere\"; };", "\"nowhere\"" },
		{ "renderable \"r\" \"mesh\"; sequence \"s\" \"inner.seq\" { renderable \"z\" \"r\"; };", "\"z\"" },
		{ "effect \"fx\" { type test_wrap; content \"gone\"; };", "\"gone\"" },
		{ "effect \"fx\" { };", "SequenceBuilder::build" },
		// Without a size nothing can take a post-processor.
		{ "postprocessor { type test_size; };", "Sequence::add_postprocessor" },
		{ "postprocessor \"p\";", "SequenceBuilder::build" },
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.text);
		// The collection is shared by the rows, so each needs its own file name: row is a
		// reference into rows, which makes &row-rows its index, and the third row loads as t2.seq.
		// The load stands outside error_text, so a parse error cannot pass for a build error.
		SequenceBuilder builder(coll.load(std::string("t")+std::to_string(&row-rows)+".seq", row.text));
		EXPECT_EQ(row.error, QorTest::error_text<std::exception>([&]{ builder.build(); }));
	}

	SequenceBuilder builder(coll.load("slots.seq", "renderable \"r\"; postprocessor \"p\";"));
	LogRenderable r;
	QorTest::SizePostProcessor p(1, 1, 0);
	EXPECT_EQ("\"nope\"", QorTest::error_text<Qor::key_error>([&]{ builder.set_renderable("nope", r); }));
	// The slot exists, but as a renderable; the two kinds of slot are looked up separately.
	EXPECT_EQ("\"r\"", QorTest::error_text<Qor::key_error>([&]{ builder.set_postprocessor("r", p); }));
	builder.set_postprocessor("p", p);
}

TEST(Sequence, OwnedObjectsGoFirstInTheirOrder)
{
	std::vector<std::string> log;
	// Writes to the log on destruction, so the order of deletion can be read afterwards. The log
	// is declared outside the inner block because the destructors still use it.
	struct Noting: LogRenderable
	{
		using LogRenderable::LogRenderable;
		~Noting() override { note("deleted"); }
	};
	{
		Sequence seq;
		seq.add_owned(new Noting("a", &log));
		seq.add_owned(new Noting("b", &log));
		// Declared after the sequence and therefore destroyed before it: the sequence's destructor
		// must not touch the renderables of its steps, which it does not own.
		Noting c("c", &log);
		seq.add_step(Tag(), c);
	}
	EXPECT_EQ((std::vector<std::string>{ "c deleted", "a deleted", "b deleted" }), log);
}

TEST(Sequence, SettersAndRefusals)
{
	Sequence seq;
	EXPECT_FALSE(seq.get_clear_enabled());
	seq.set_clear_depth(0.25f);
	EXPECT_TRUE(seq.get_clear_enabled());
	// Switched off again before each setter, so that every one of the three is seen to enable the
	// clear by itself. The values set earlier survive this.
	seq.set_clear_enabled(false);
	seq.set_clear_stencil(3);
	EXPECT_TRUE(seq.get_clear_enabled());
	seq.set_clear_enabled(false);
	seq.set_clear_colors({ Color(1, 0, 0) });
	EXPECT_TRUE(seq.get_clear_enabled());
	EXPECT_EQ(0.25f, seq.get_clear_depth());
	EXPECT_EQ(3, seq.get_clear_stencil());

	QorTest::SizePostProcessor p(1, 1, 0);
	EXPECT_EQ("Sequence::add_postprocessor", QorTest::error_text<invalid_operation>([&]{ seq.add_postprocessor(p); }));
	EXPECT_EQ("Sequence::Sequence", QorTest::error_text<std::invalid_argument>([&]{ Sequence(4, 4, FrameFormat()); }));
}
