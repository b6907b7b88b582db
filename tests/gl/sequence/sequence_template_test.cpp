/*
 * Loads sequence descriptions from text and checks the templates they produce, the errors they
 * raise and the registries that supply effect and post-processor types. For good input, describe()
 * flattens a template into one string, so a single comparison covers all the fields it prints. For
 * bad input the error must begin with the file, the line and the cause. The remaining tests cover
 * what a string shows badly: which object a step refers to, chains of files that include each
 * other, and values that depend on the order of statements.
 */
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/io/seekable.h"
#include "core/lexical_cast.h"
#include "datafile/parser.h"
#include "datafile/exceptions.h"
#include "gl/sequence/ambient_occlusion.h"
#include "gl/sequence/bloom.h"
#include "gl/sequence/color_curve.h"
#include "gl/sequence/sequence_template.h"
#include "gl/sequence/sky.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;
using QorTest::TemplateCollection;

namespace {

// Prints an enumerator through the library's own conversion, so the expected strings use the
// keywords of the file format, such as LEQUAL.
template<typename T>
std::string text(T value)
{
	return Qor::lexical_cast<std::string>(value);
}

// Prints a test only if it differs from the default in the fields checked here, which keeps the
// expected strings short. A depth test that is off but has writing disabled still appears, as
// "depth(0 LESS 0)"; a compare function changed on a disabled test would not.
std::string describe_tests(const DepthTest& d, const StencilTest& s)
{
	std::ostringstream out;
	if(d.enabled || !d.write)
		out << " depth(" << d.enabled << ' ' << text(d.compare) << ' ' << d.write << ')';
	if(s.enabled || s.reference)
		out << " stencil(" << s.enabled << ' ' << text(s.compare) << ' ' << text(s.stencil_fail_op) << ' '
			<< text(s.depth_fail_op) << ' ' << text(s.depth_pass_op) << ' ' << s.reference << ')';
	return out.str();
}

/// Every field of a template as one line each, in a fixed order.
std::string describe(const SequenceTemplate& t, const TemplateCollection& coll)
{
	std::ostringstream out;
	out << "hdr " << t.get_hdr() << " ms " << t.get_required_multisample() << ' ' << t.get_maximum_multisample()
		<< " clear " << t.get_clear_enabled() << ' ' << t.get_clear_depth() << ' ' << t.get_clear_stencil();
	for(const Color& c: t.get_clear_colors())
		out << " (" << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a << ')';
	for(const SequenceTemplate::Renderable& r: t.get_renderables())
	{
		out << "\nslot " << r.slot_name;
		// Named objects are identified by address; one that is neither of the two known to the
		// collection prints as "?".
		if(r.renderable)
			out << (r.renderable==coll.mesh ? " mesh" : r.renderable==coll.floor ? " floor" : " ?");
		if(r.sequence_template)
			out << " seq";
		for(const auto& b: r.sequence_renderables)
			out << ' ' << b.first << '=' << b.second;
		// The cast gives null both for another type and for a slot without an effect template, so
		// such a slot prints its name alone.
		if(const auto* w = dynamic_cast<const QorTest::WrapTemplate*>(r.effect_template.get()))
		{
			out << " wrap " << w->content;
			// Tags print as their numeric ids, which is why the table needs the TAG_A placeholder.
			for(Tag g: w->enabled_methods)
				out << ' ' << g.id;
		}
		if(const auto* k = dynamic_cast<const Sky::Template*>(r.effect_template.get()))
			out << " sky " << k->content << (k->sun ? " sun" : "");
	}
	// An empty tag leaves two spaces in a row, as in "step  content".
	for(const SequenceTemplate::Step& s: t.get_steps())
		out << "\nstep " << s.tag << ' ' << s.renderable_slot << describe_tests(s.depth_test, s.stencil_test)
			<< (s.lighting ? " lit" : "");
	for(const SequenceTemplate::PostProcessorEntry& p: t.get_postprocessors())
	{
		out << "\npp '" << p.slot_name << "'";
		if(const auto* s = dynamic_cast<const QorTest::SizeTemplate*>(p.postprocessor_template.get()))
			out << " size " << s->value << " /" << s->size_divisor;
	}
	return out.str();
}

// An input and what it must give: the whole description in the first test, the beginning of the
// error text in the second.
struct Row
{
	const char* text;
	const char* expected;
};

} // namespace

TEST(SequenceTemplate, StatementsGiveFields)
{
	const std::string tag_a = std::to_string(Tag("a").id);
	// The first row gives the defaults: no clear, depth 1, stencil 0. A single multisample number
	// sets both required and maximum, and a later statement replaces both, so "2 8" followed by
	// "3" ends as 3 3. If a nested sequence names a slot twice, the last one counts: x is first m,
	// then f, and prints as x=f.
	const Row rows[] = {
		{ "", "hdr 0 ms 0 0 clear 0 1 0" },
		{ "hdr true; multisample 4;", "hdr 1 ms 4 4 clear 0 1 0" },
		{ "multisample 2 8;", "hdr 0 ms 2 8 clear 0 1 0" },
		{ "multisample 2 8; multisample 3;", "hdr 0 ms 3 3 clear 0 1 0" },
		{ "clear;", "hdr 0 ms 0 0 clear 1 1 0" },
		{ "clear { color 1 0 0.5 1; color 0 0 1 0; depth 0.5; stencil 3; };",
			"hdr 0 ms 0 0 clear 1 0.5 3 (1 0 0.5 1) (0 0 1 0)" },
		{ "renderable \"content\"; effect \"fx\" { type test_wrap; content \"content\"; enable_for_method \"a\"; };"
			" renderable \"m\" \"mesh\";",
			"hdr 0 ms 0 0 clear 0 1 0\nslot content\nslot fx wrap content TAG_A\nslot m mesh" },
		{ "effect \"fx\" { };", "hdr 0 ms 0 0 clear 0 1 0\nslot fx" },
		{ "effect \"sky_slot\" { type sky; };", "hdr 0 ms 0 0 clear 0 1 0\nslot sky_slot sky " },
		{ "sequence \"inner\" \"inner.seq\" { renderable \"x\" \"m\"; renderable \"y\" \"f\"; renderable \"x\" \"f\"; };",
			"hdr 0 ms 0 0 clear 0 1 0\nslot inner seq x=f y=f" },
		{ "step \"\" \"content\" { depth_test LEQUAL; }; step \"shadow\" \"m\" { depth_test { write false; }; };",
			"hdr 0 ms 0 0 clear 0 1 0\nstep  content depth(1 LEQUAL 1)\nstep shadow m depth(0 LESS 0)" },
		{ "step \"\" \"c\" { stencil_test { compare EQUAL; actions KEEP INCR_WRAP SET_ZERO; reference 2; }; };",
			"hdr 0 ms 0 0 clear 0 1 0\nstep  c stencil(1 EQUAL KEEP INCR_WRAP SET_ZERO 2)" },
		{ "postprocessor { type test_size; value 3; size_divisor 2; }; postprocessor \"late\" { };",
			"hdr 0 ms 0 0 clear 0 1 0\npp '' size 3 /2\npp 'late'" },
	};

	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.text);
		// A new collection for each row, so every row can load its text under the same name.
		TemplateCollection coll;
		// Declares both slots that the nested row fills.
		coll.files.add_object("inner.seq", "renderable \"x\"; renderable \"y\";");
		std::string expected = row.expected;
		std::string::size_type p = expected.find("TAG_A");
		// Rows without the placeholder stay as they are; 5 is the length of "TAG_A".
		if(p!=std::string::npos)
			expected.replace(p, 5, tag_a);
		EXPECT_EQ(expected, describe(coll.load("t.seq", row.text), coll));
	}
}

TEST(SequenceTemplate, BadInputFailsWithItsLine)
{
	const Row rows[] = {
		{ "postprocessor\n{\n  type test_size;\n  type test_size;\n};",
			"t.seq:4: std::logic_error (duplicate type statement)" },
		{ "postprocessor\n{\n  value 1;\n  type test_size;\n};", "t.seq:3: Qor::DataFile::unknown_keyword" },
		{ "postprocessor { type test_wrap; };", "t.seq:1: Qor::key_error (\"test_wrap\")" },
		{ "effect \"e\" { type test_size; };", "t.seq:1: Qor::key_error (\"test_size\")" },
		{ "postprocessor { type sky; };", "t.seq:1: Qor::key_error (\"sky\")" },
		{ "effect \"e\" { type bloom; };", "t.seq:1: Qor::key_error (\"bloom\")" },
		{ "effect \"e\" { type sky;\nsun \"nowhere.light\"; };", "t.seq:2: Qor::key_error (\"nowhere.light\": no loaded collection declares it and there is no file of that name)" },
		{ "postprocessor { type test_size;\nsize_divisor 0; };",
			"t.seq:2: std::invalid_argument (size_divisor 0; the sequence's size is divided by it, so it must be at least 1)" },
		// An unnamed pass without a type could never be filled in.
		{ "renderable \"c\";\npostprocessor\n{\n};", "t.seq:2: Qor::DataFile::bad_definition (postprocessor without a type statement or a slot name)" },
		{ "step \"\" \"c\" { depth_test SOMETIMES; };", "t.seq:1: Qor::lexical_error (conversion of 'SOMETIMES' to Predicate)" },
		{ "renderable \"a\" \"nothing\";", "t.seq:1: Qor::key_error (\"nothing\": no loaded collection declares it and there is no file of that name)" },
		{ "sequence \"s\" \"mesh\";", "t.seq:1: Qor::type_mismatch" },
		{ "step \"a\";", "t.seq:1: Qor::DataFile::invalid_signature" },
		{ "hdr 1;", "t.seq:1: Qor::DataFile::invalid_signature (hdr i)" },
		// Keywords of the chosen template's loader, with the wrong arguments.
		{ "effect \"e\" { type sky;\ncontent; };", "t.seq:2: Qor::DataFile::invalid_signature (content )" },
		{ "effect \"e\" { type sky;\nenable_for_method \"a\" \"b\"; };", "t.seq:2: Qor::DataFile::invalid_signature (enable_for_method ss)" },
		{ "postprocessor { type test_size;\nsize_divisor; };", "t.seq:2: Qor::DataFile::invalid_signature (size_divisor )" },
		{ "effect \"e\" { type sky;\nbogus 1; };", "t.seq:2: Qor::DataFile::unknown_keyword (bogus)" },
	};

	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.text);
		TemplateCollection coll;
		std::string error = QorTest::error_text<std::exception>([&]{ coll.load("t.seq", row.text); });
		// Position 0 means that the text starts with the expected part; what follows is left open.
		// Without a match find() returns npos, which fails as well.
		EXPECT_EQ(0u, error.find(row.expected)) << error;
	}
}

TEST(SequenceTemplate, StepLightingsNamedOrInline)
{
	TemplateCollection coll;
	const SequenceTemplate& t = coll.load("scene.seq",
		"step \"\" \"a\" { lighting \"sun.lightn\"; };\n"
		"step \"\" \"b\" { lighting { }; };\n");
	ASSERT_EQ(2u, t.get_steps().size());
	// Compares addresses: the step refers to the collection's own object.
	EXPECT_EQ(&coll.get<Lighting>("sun.lightn"), t.get_steps()[0].lighting);
	// The inline one is stored under the step's name.
	EXPECT_EQ(&coll.get<Lighting>("scene.seq: step_1: lighting"), t.get_steps()[1].lighting);

	// A separate collection, so that the failing load has nothing to do with the one above.
	TemplateCollection other;
	std::string error = QorTest::error_text<std::exception>([&]{
		other.load("t.seq", "step \"\" \"a\" { lighting \"nowhere.lightn\"; };"); });
	EXPECT_EQ(0u, error.find("t.seq:1: Qor::key_error (\"nowhere.lightn\": no loaded collection declares it and there is no file of that name)")) << error;
}

TEST(SequenceTemplate, CyclesAreRefusedAndNothingIsStored)
{
	TemplateCollection coll;
	// These two files include each other, so loading either one comes back to itself while it is
	// still being read.
	coll.files.add_object("a.seq", "renderable \"r\";\nsequence \"s\" \"b.seq\";");
	coll.files.add_object("b.seq", "sequence \"s\" \"a.seq\";");
	coll.files.add_object("self.seq", "sequence \"s\" \"self.seq\";");

	std::string error = QorTest::error_text<std::exception>([&]{ coll.get<SequenceTemplate>("a.seq"); });
	EXPECT_NE(std::string::npos, error.find("a.seq -> b.seq -> a.seq")) << error;
	// Starts from the other end after a failed load. The chain begins at b.seq and runs its full
	// length again, which it could not do if the first attempt had left either file stored in the
	// collection.
	error = QorTest::error_text<std::exception>([&]{ coll.get<SequenceTemplate>("b.seq"); });
	EXPECT_NE(std::string::npos, error.find("b.seq -> a.seq -> b.seq")) << error;
	error = QorTest::error_text<std::exception>([&]{ coll.get<SequenceTemplate>("self.seq"); });
	EXPECT_NE(std::string::npos, error.find("self.seq -> self.seq")) << error;
}

TEST(SequenceTemplate, InlineStatementOfACollectionFile)
{
	TemplateCollection coll;
	// The body stands in the statement itself, so the name "main" becomes the key of the stored
	// template instead of a file to open.
	coll.files.add_object("all.qdc", "sequence \"main\" { renderable \"c\"; step \"\" \"c\"; };");
	Qor::DataFile::Collection::Loader ldr(coll);
	// Read through the collection's own loader, as a collection file is.
	std::unique_ptr<Qor::IO::Seekable> in = coll.files.open("all.qdc");
	// Reads from the stream on demand, so the stream is declared first and outlives the parser.
	Qor::DataFile::Parser parser(*in, "all.qdc");
	ldr.load(parser);
	EXPECT_EQ(1u, coll.get<SequenceTemplate>("main").get_steps().size());
}

TEST(SequenceTemplate, BuiltInPostProcessorTemplates)
{
	TemplateCollection coll;
	const SequenceTemplate& t = coll.load("t.seq",
		"postprocessor { type bloom; radius 3; };\n"
		"postprocessor { type colorcurve; srgb; gamma 2.2; size_divisor 2; exposure_adjust -1; };\n"
		"postprocessor { type colorcurve; gamma 2.2; srgb; brightness_response 1; };\n"
		"postprocessor { type ambient_occlusion; samples 8; occlusion_radius 2; darkness 0.5; edge_depth_threshold 0.25; };\n");
	// The passes keep the order of their statements, which the indices below rely on.
	const auto& pp = t.get_postprocessors();
	ASSERT_EQ(4u, pp.size());
	// A cast of a reference throws if the type is wrong, so a mistaken registration ends the test
	// here.
	const auto& bloom = dynamic_cast<const Bloom::Template&>(*pp[0].postprocessor_template);
	EXPECT_EQ(3.0f, bloom.radius);
	// Not mentioned in the text, so this is the default.
	EXPECT_EQ(0.2f, bloom.strength);
	const auto& gamma = dynamic_cast<const ColorCurve::Template&>(*pp[1].postprocessor_template);
	// The statements srgb and gamma exclude each other and the later one wins: here gamma follows
	// srgb, while the next pass has them the other way round and ends with srgb set.
	EXPECT_FALSE(gamma.srgb);
	EXPECT_EQ(2.2f, gamma.gamma);
	EXPECT_EQ(2u, gamma.size_divisor);
	EXPECT_EQ(-1.0f, gamma.exposure_adjust);
	const auto& srgb = dynamic_cast<const ColorCurve::Template&>(*pp[2].postprocessor_template);
	EXPECT_TRUE(srgb.srgb);
	EXPECT_EQ(1.0f, srgb.brightness_response);
	const auto& ao = dynamic_cast<const AmbientOcclusion::Template&>(*pp[3].postprocessor_template);
	EXPECT_EQ(8u, ao.n_samples);
	EXPECT_EQ(2.0f, ao.occlusion_radius);
	EXPECT_EQ(0.5f, ao.darkness);
	EXPECT_EQ(0.25f, ao.edge_depth_threshold);
	// The default when the text gives no size_divisor; the second pass above sets 2.
	EXPECT_EQ(1u, ao.size_divisor);
}

TEST(TemplateRegistries, BuiltInsComeOnceAndOthersAddBeside)
{
	// Drops the types that the test helpers register themselves, which would otherwise depend on
	// what else is linked into the program. compare() returns 0 for a match, so a keyword is kept
	// when the result is not 0. Shorter keywords such as "sky" simply do not match and are kept.
	auto own = [](const std::vector<std::string>& keywords) {
		std::vector<std::string> result;
		for(const std::string& k: keywords)
			if(k.compare(0, 5, "test_"))
				result.push_back(k);
		return result;
	};
	PostProcessor::Template::Registry& reg = PostProcessor::Template::get_registry();
	// Asking twice must give the same object, or types added through one reference would be
	// unknown to the other.
	EXPECT_EQ(&reg, &PostProcessor::Template::get_registry());
	EXPECT_EQ((std::vector<std::string>{ "ambient_occlusion", "bloom", "colorcurve" }), own(reg.get_keywords()));
	// A keyword that is taken is refused, not replaced, and the list compared after the next step
	// shows no trace of the attempt.
	EXPECT_EQ("\"bloom\"", QorTest::error_text<Qor::key_error>([&]{ reg.add_type<QorTest::SizeTemplate>("bloom"); }));

	// The registry outlives the test, so this type stays known to whatever runs later in the same
	// process.
	reg.add_type<QorTest::SizeTemplate>("film_grain");
	EXPECT_EQ((std::vector<std::string>{ "ambient_occlusion", "bloom", "colorcurve", "film_grain" }), own(reg.get_keywords()));
	EXPECT_EQ("\"film_grain\"", QorTest::error_text<Qor::key_error>([&]{ reg.add_type<QorTest::SizeTemplate>("film_grain"); }));
	Effect::Template::Registry& effects = Effect::Template::get_registry();
	EXPECT_EQ((std::vector<std::string>{ "environment_map", "shadow_map", "sky" }), own(effects.get_keywords()));
	EXPECT_EQ("\"sky\"", QorTest::error_text<Qor::key_error>([&]{ effects.add_type<QorTest::WrapTemplate>("sky"); }));
}
