// The "shadow_map" effect block of a sequence template: its statements, and the lights it refuses
// at their line.
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "gl/sequence/sequence_template.h"
#include "gl/sequence/shadow_map.h"
#include "tests/gl/error_text.h"
#include "tests/gl/sequence/test_templates.h"

using namespace Qor::GL;

namespace {

/// The template collection with a directional and a point light.
class LightCollection: public QorTest::TemplateCollection
{
public:
	LightCollection()
	{
		// The base constructor has already registered the sequence and lighting types. Both light
		// types also name Light as a base, which lets a lookup by get<Light> find either of them,
		// as describe does.
		add_type<DirectionalLight>().add_base<Light>().add_suffix(".dlight");
		add_type<PointLight>().add_base<Light>().add_suffix(".plight");
		files.add_object("sun.dlight", "direction 0 0 -1;");
		files.add_object("lamp.plight", "position 1 2 3;");
	}
};

// Flattens a template into one header line plus one line per light, so a single string comparison
// covers each field printed here. Lighting and lights are recognised by address against the
// collection's own objects, so " lit", "sun" and "lamp" show that the template refers to the
// shared object and not to an equal copy. Text that was not set prints as nothing, hence the
// leading space in expectations without content.
std::string describe(const ShadowMap::Template& t, LightCollection& coll)
{
	std::ostringstream out;
	out << t.content << ' ' << t.width << 'x' << t.height << (t.lighting==&coll.get<Lighting>("sun.lightn") ? " lit" : "")
		<< " target " << t.target.x << ',' << t.target.y << ',' << t.target.z << " radius " << t.radius
		<< " bias " << t.depth_bias << " darkness " << t.darkness;
	for(const ShadowMap::Template::ShadowedLight& l: t.lights)
		out << "\nlight " << (l.light==&coll.get<Light>("sun.dlight") ? "sun" : l.light==&coll.get<Light>("lamp.plight") ? "lamp" : "?")
			<< ' ' << l.size << " '" << l.shadow_caster << "'";
	return out.str();
}

/// A template block and what it should give.
struct BlockRow
{
	const char* block;
	const char* expected;
};

} // namespace

TEST(ShadowMapTemplate, StatementsGiveFields)
{
	// The empty block pins the defaults that the other rows fall back on. One number after size
	// sets both edges (512 gives 512x512), while two set width and height in that order. Lights
	// must come out in the order they were written, and a missing shadow_caster stays empty.
	const BlockRow rows[] = {
		{ "", " 2048x2048 target 0,0,0 radius 1 bias 4 darkness 1" },
		{ "content \"c\"; size 512; lighting \"sun.lightn\"; target 1 2 3; radius 10; depth_bias 2; darkness 0.5;",
			"c 512x512 lit target 1,2,3 radius 10 bias 2 darkness 0.5" },
		{ "size 1024 256;", " 1024x256 target 0,0,0 radius 1 bias 4 darkness 1" },
		{ "light \"lamp.plight\" { size 256; shadow_caster \"m\"; }; light \"sun.dlight\" { size 1024; };",
			" 2048x2048 target 0,0,0 radius 1 bias 4 darkness 1\nlight lamp 256 'm'\nlight sun 1024 ''" },
	};
	for(const BlockRow& row: rows)
	{
		SCOPED_TRACE(row.block);
		LightCollection coll;
		// Each row gets a fresh collection, so the name "t.seq" can be reused without meeting an
		// earlier row's template.
		const SequenceTemplate& t = coll.load("t.seq", (std::string("effect \"fx\" { type shadow_map; ")+row.block+" };").c_str());
		ASSERT_EQ(1u, t.get_renderables().size());
		const auto* shadows = dynamic_cast<const ShadowMap::Template*>(t.get_renderables()[0].effect_template.get());
		ASSERT_TRUE(shadows);
		EXPECT_EQ(row.expected, describe(*shadows, coll));
	}
}

TEST(ShadowMapTemplate, BadLightsFailAtTheirLine)
{
	const BlockRow rows[] = {
		// A square needs an edge: the size divides the depth bias.
		{ "effect \"fx\" { type shadow_map;\nlight \"sun.dlight\" { shadow_caster \"m\"; }; };",
			"t.seq:2: std::invalid_argument (light \"sun.dlight\" needs a size above 0)" },
		{ "effect \"fx\" { type shadow_map;\nlight \"sun.dlight\"\n{\nsize 0;\n}; };",
			"t.seq:2: std::invalid_argument (light \"sun.dlight\" needs a size above 0)" },
		{ "effect \"fx\" { type shadow_map;\n\nlight \"nowhere.dlight\" { size 1; }; };", "t.seq:3: Qor::key_error (\"nowhere.dlight\": no loaded collection declares it and there is no file of that name)" },
		{ "effect \"fx\" { type shadow_map;\nlighting \"nowhere.lightn\"; };", "t.seq:2: Qor::key_error (\"nowhere.lightn\": no loaded collection declares it and there is no file of that name)" },
		{ "effect \"fx\" { type shadow_map;\nlight \"sun.dlight\" { size 1; colour 1; }; };", "t.seq:2: Qor::DataFile::unknown_keyword" },
	};
	for(const BlockRow& row: rows)
	{
		SCOPED_TRACE(row.block);
		LightCollection coll;
		const std::string error = QorTest::error_text<std::exception>([&]{ coll.load("t.seq", row.block); });
		// Only the start of the message has to match, so the unknown keyword row can give just the
		// place and the exception type.
		EXPECT_EQ(0u, error.find(row.expected)) << error;
	}
}
