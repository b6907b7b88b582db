// Environment-map templates from ".seq" text, and the slot checks of create,
// which refuse before any GL object is made.
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/lexical_cast.h"
#include "gl/error.h"
#include "gl/sequence/environment_map.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;
using QorTest::TemplateCollection;

namespace {

// Puts every field the tests check into one string, so a single comparison covers them all:
// content, a bar, environment, size, format, roughness levels, the fixed-position flag as 0 or 1,
// the position, the depth range, then the methods. A tag other than "lit" shows as a question
// mark.
std::string describe(const EnvironmentMap::Template& t)
{
	std::ostringstream out;
	out << t.content << '|' << t.environment << ' ' << t.size << ' ' << Qor::lexical_cast<std::string>(t.format)
		<< ' ' << t.roughness_levels << ' ' << t.use_fixed_position << " (" << t.fixed_position.x << ' '
		<< t.fixed_position.y << ' ' << t.fixed_position.z << ") " << t.depth_near << ' ' << t.depth_far;
	for(Tag g: t.enabled_methods)
		out << (g==Tag("lit") ? " lit" : " ?");
	return out.str();
}

const EnvironmentMap::Template& load(TemplateCollection& coll, const std::string& body)
{
	const SequenceTemplate& seq = coll.load("t.seq", ("effect \"env\" {\n"+body+"\n};").c_str());
	return dynamic_cast<const EnvironmentMap::Template&>(*seq.get_renderables().at(0).effect_template);
}

} // namespace

TEST(EnvironmentMapTemplate, KeywordsSetFields)
{
	// The first row pins the defaults: content and environment are both empty, so the text starts
	// with the bare bar.
	const struct { const char* body; const char* expected; } rows[] = {
		{ "type environment_map;", "| 512 RGBA16F 5 0 (0 0 0) 0.1 100" },
		{ "type environment_map; content \"scene\"; environment \"world\"; size 64; format RGBA8;\n"
			"roughness_levels 3; fixed_position 1 -2 3.5; depth_clip 0.5 50; enable_for_method \"lit\";",
			"scene|world 64 RGBA8 3 1 (1 -2 3.5) 0.5 50 lit" },
		// Values are only tested when the effect is made.
		{ "type environment_map; size 0; roughness_levels 0;", "| 0 RGBA16F 0 0 (0 0 0) 0.1 100" },
	};
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.body);
		TemplateCollection coll;
		EXPECT_EQ(row.expected, describe(load(coll, row.body)));
	}

	// "size 5;" comes without a type, and size is not a known keyword until the type has been
	// read.
	const struct { const char* body; const char* expected; } errors[] = {
		{ "type environment_map;\nformat PURPLE;", "t.seq:3: Qor::lexical_error (conversion of 'PURPLE' to PixelFormat)" },
		{ "type environment_map;\nfixed_position 1 2;", "t.seq:3: Qor::DataFile::invalid_signature (fixed_position ii)" },
		{ "size 5;", "t.seq:2: Qor::DataFile::unknown_keyword (size)" },
	};
	for(const auto& row: errors)
	{
		SCOPED_TRACE(row.body);
		TemplateCollection coll;
		std::string error = QorTest::error_text<std::exception>([&]{ load(coll, row.body); });
		// Position 0 means the message has to start with the expected text; whatever follows it is
		// left open.
		EXPECT_EQ(0u, error.find(row.expected)) << error;
	}
}

TEST(EnvironmentMapTemplate, CreateNeedsBothSlotsFilled)
{
	EnvironmentMap::Template t;
	t.content = "scene";
	t.environment = "world";
	QorTest::LogRenderable r;

	using Slots = std::map<std::string, Renderable*>;
	// Each map lacks one of the two names, and the error text is the missing key in quotes.
	const struct { Slots slots; const char* key; } missing[] = {
		{ Slots{ { "world", &r } }, "\"scene\"" },
		{ Slots{ { "scene", &r } }, "\"world\"" },
		// Both names are looked up before either renderable is tested.
		{ Slots{ { "scene", nullptr } }, "\"world\"" },
	};
	for(const auto& c: missing)
		EXPECT_EQ(c.key, QorTest::error_text<Qor::key_error>([&]{ t.create(c.slots); }));

	// Both names are present here, so the lookups succeed and the null renderable itself is
	// refused, once for each slot.
	const Slots empty[] = { { { "scene", nullptr }, { "world", &r } }, { { "scene", &r }, { "world", nullptr } } };
	for(const Slots& s: empty)
		EXPECT_EQ("EnvironmentMap::Template::create", QorTest::error_text<invalid_operation>([&]{ t.create(s); }));
}
