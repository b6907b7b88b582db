// Materials without a GL context: the program names, python3's FNV-1a over the same bytes,
// and the keywords of the material loaders.
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/material/basic_material.h"
#include "gl/material/unlit_material.h"
#include "tests/gl/load_text.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"

using namespace Qor::GL;
using Floats = std::vector<float>;
using Values = Material::SpecValues;

namespace {

// The script sits between single quotes in the shell command, so it may hold double quotes and
// newlines but no single quote. If the pipe can't be opened, the result is an empty string.
std::string run_python(const std::string& script)
{
	std::string cmd = "python3 -c '"+script+"'";
	FILE* pipe = popen(cmd.c_str(), "r");
	std::string out;
	char buf[256];
	while(pipe && fgets(buf, sizeof(buf), pipe))
		out += buf;
	if(pipe)
		pclose(pipe);
	return out;
}

/// The program name as python3 computes it: keys sorted as bytes, values as int32 little-endian.
std::string python_name(const std::string& module, const Values& values)
{
	// Each entry becomes a Python tuple such as (b"use_texture",1), and a Python list accepts the
	// trailing comma. An empty map leaves only the module name to hash.
	std::string items;
	for(const auto& kv: values)
		items += "(b\""+kv.first+"\","+std::to_string(kv.second)+"),";
	// Python integers don't overflow, so the remainder by 1<<64 supplies the 64-bit wrap-around. A
	// negative value such as -2 is packed as fe ff ff ff, %016x keeps leading zeros, and end=""
	// keeps a newline out of the compared string.
	return run_python(
		"import struct\n"
		"h=0xcbf29ce484222325\n"
		"data=b\""+module+"\"+b\"\".join(k+struct.pack(\"<i\",v) for k,v in sorted(["+items+"]))\n"
		"for c in data:\n"
		" h=((h^c)*0x100000001b3)%(1<<64)\n"
		"print(\"_material_%016x.shader\"%h,end=\"\")\n");
}

// Drops the module name that get_spec_values also reports, for callers that compare only the
// flags.
Values spec_values(const Material& m, const Values& extra = Values())
{
	std::string module;
	return m.get_spec_values(extra, module);
}

} // namespace

TEST(MaterialNameTest, WorkedExample)
{
	Values v = { { "use_texture", 1 }, { "use_vertex_color", 0 } };
	EXPECT_EQ("_material_cb34408f327ae3ad.shader", Material::make_program_name("unlit.glsl", v));
	EXPECT_EQ("_material_cb34408f327ae3ad.shader", python_name("unlit.glsl", v));
}

TEST(MaterialNameTest, Python3AgreesOnRandomMaps)
{
	// The fixed seed gives the same maps on each run, so a failing round can be repeated. Among
	// the keys, use_a is a prefix of use_ab, and B sorts before the lower-case letters as a byte.
	std::mt19937 rng(30);
	const char* keys[] = { "use_a", "use_ab", "use_b", "x", "use_texture", "use_shadow_map", "B", "z9" };
	for(unsigned round=0; round<20; ++round)
	{
		Values v;
		// Values run from -2 to 2, which covers the sign bytes. Rounds 0, 3, 6 and so on add
		// 0x12345678, whose four bytes differ, so a wrong byte order would change the hash.
		for(const char* k: keys)
			if(rng()%2)
				v[k] = static_cast<int>(rng()%5)-2+(round%3==0 ? 0x12345678 : 0);
		std::string module = (round%2 ? "phong.glsl" : "m");
		EXPECT_EQ(python_name(module, v), Material::make_program_name(module, v)) << round;
	}
}

TEST(MaterialNameTest, ZeroAndAbsentFlagsDiffer)
{
	// An absent key adds nothing to the hashed bytes, while a zero flag adds its name and four
	// zero bytes.
	EXPECT_NE(Material::make_program_name("unlit.glsl", { { "use_texture", 0 } }),
		Material::make_program_name("unlit.glsl", Values()));
}

TEST(MaterialTest, SpecialisationWithoutTextures)
{
	UnlitMaterial unlit;
	// Whole maps are compared, so use_alpha_cutoff must be absent here, not merely 0. The negative
	// cutoff below must leave it out too.
	EXPECT_EQ((Values{ { "use_texture", 0 }, { "use_vertex_color", 0 } }), spec_values(unlit));
	unlit.set_vertex_color(true);
	unlit.set_alpha_cutoff(-1.0f);
	EXPECT_EQ((Values{ { "use_texture", 0 }, { "use_vertex_color", 1 } }), spec_values(unlit));
	unlit.set_alpha_cutoff(0.5f);
	EXPECT_EQ(1, spec_values(unlit).at("use_alpha_cutoff"));
	// Extra values win over the material's own.
	EXPECT_EQ(0, spec_values(unlit, { { "use_vertex_color", 0 } }).at("use_vertex_color"));

	BasicMaterial basic;
	std::string module;
	Values v = basic.get_spec_values(Values(), module);
	EXPECT_EQ("phong.glsl", module);
	// The exact count means that a flag added to the material's defaults has to be counted here as
	// well.
	EXPECT_EQ(9u, v.size());
	for(const auto& kv: v)
		EXPECT_EQ(0, kv.second) << kv.first;

	struct Case
	{
		Color specular;
		Color emission;
		float reflectivity;
		int use_specular;
		int use_emission;
		int use_reflectivity;
	};
	// The rows show in turn that alpha alone switches nothing on, that one non-zero channel is
	// enough, that NaN counts as non-zero, and that negative zero counts as zero.
	const Case cases[] = {
		{ Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.5f), 0.0f, 0, 0, 0 },
		{ Color(0, 0, 0.1f, 1), Color(0.2f, 0, 0, 1), 0.5f, 1, 1, 1 },
		{ Color(NAN, 0, 0, 1), Color(0, NAN, 0, 1), NAN, 1, 1, 1 },
		{ Color(-0.0f, 0, 0, 1), Color(0, 0, -0.0f, 1), -0.0f, 0, 0, 0 },
	};
	// The same material goes through the rows, so the last one also checks that the flags return
	// to 0 after the NaN row had set them.
	for(const Case& c: cases)
	{
		basic.set_specular(c.specular);
		basic.set_emission(c.emission);
		basic.set_reflectivity(c.reflectivity);
		Values cv = spec_values(basic);
		EXPECT_EQ(c.use_specular, cv.at("use_specular"));
		EXPECT_EQ(c.use_emission, cv.at("use_emission"));
		EXPECT_EQ(c.use_reflectivity, cv.at("use_reflectivity"));
	}
}

TEST(MaterialTest, InitialUniforms)
{
	UnlitMaterial unlit;
	EXPECT_EQ(3u, unlit.get_shader_data().get_uniform_tags().size());
	EXPECT_EQ((Floats{ 1, 1, 1, 1 }), QorTest::read_floats(unlit.get_shader_data(), "unlit_material.color"));
	EXPECT_EQ(Floats{ 0 }, QorTest::read_floats(unlit.get_shader_data(), "alpha_cutoff.cutoff"));
	EXPECT_EQ(Floats{ 1 }, QorTest::read_floats(unlit.get_shader_data(), "alpha_cutoff.feather"));

	BasicMaterial basic;
	const ProgramData& d = basic.get_shader_data();
	EXPECT_EQ(7u, d.get_uniform_tags().size());
	EXPECT_EQ((Floats{ 1, 1, 1, 1 }), QorTest::read_floats(d, "basic_material.diffuse"));
	EXPECT_EQ((Floats{ 0, 0, 0, 1 }), QorTest::read_floats(d, "basic_material.specular"));
	EXPECT_EQ((Floats{ 0, 0, 0, 1 }), QorTest::read_floats(d, "basic_material.emission"));
	EXPECT_EQ(Floats{ 50 }, QorTest::read_floats(d, "basic_material.shininess"));
	EXPECT_EQ(Floats{ 0 }, QorTest::read_floats(d, "basic_material.reflectivity"));
}

TEST(MaterialLoaderTest, Keywords)
{
	struct Case
	{
		const char* text;
		const char* uniform;
		Floats expected;
	};
	// 0.04045 is the top of the linear part of the sRGB curve, where decoding is a plain division
	// by 12.92, giving about 0.0031308. The comparison is exact, with no tolerance.
	const float srgb_low = static_cast<float>(0.04045/12.92);
	// With three numbers alpha becomes 1. A fourth is stored as given even by color_srgb, so 0.3
	// stays 0.3. One number after alpha_cutoff leaves the feather at 1.
	const Case unlit_cases[] = {
		{ "color 0.5 0.25 1;", "unlit_material.color", { 0.5f, 0.25f, 1, 1 } },
		{ "color 0.5 0.25 1 0.5;", "unlit_material.color", { 0.5f, 0.25f, 1, 0.5f } },
		{ "color_srgb 1 1 1;", "unlit_material.color", { 1, 1, 1, 1 } },
		{ "color_srgb 0 0 0;", "unlit_material.color", { 0, 0, 0, 1 } },
		{ "color_srgb 0.04045 0 0 0.3;", "unlit_material.color", { srgb_low, 0, 0, 0.3f } },
		{ "alpha_cutoff 0.5;", "alpha_cutoff.feather", { 1 } },
		{ "alpha_cutoff 0.5 0.2;", "alpha_cutoff.feather", { 0.2f } },
		{ "alpha_cutoff 1;", "alpha_cutoff.cutoff", { 1 } },
	};
	for(const Case& c: unlit_cases)
	{
		// A new material for each case keeps one keyword's effect out of the next comparison.
		UnlitMaterial m;
		UnlitMaterial::Loader ldr(m, nullptr);
		QorTest::load_text(ldr, c.text);
		EXPECT_EQ(c.expected, QorTest::read_floats(m.get_shader_data(), c.uniform)) << c.text;
	}
	UnlitMaterial m;
	UnlitMaterial::Loader ldr(m, nullptr);
	QorTest::load_text(ldr, "vertex_color true;");
	EXPECT_TRUE(m.get_vertex_color());

	const Case basic_cases[] = {
		{ "diffuse 0.5 0.5 0.5 0.25;", "basic_material.diffuse", { 0.5f, 0.5f, 0.5f, 0.25f } },
		{ "specular_srgb 0.04045 1 0;", "basic_material.specular", { srgb_low, 1, 0, 1 } },
		{ "emission 1 2 3;", "basic_material.emission", { 1, 2, 3, 1 } },
		{ "shininess 8;", "basic_material.shininess", { 8 } },
		{ "reflectivity 0.75;", "basic_material.reflectivity", { 0.75f } },
	};
	for(const Case& c: basic_cases)
	{
		BasicMaterial b;
		BasicMaterial::Loader bl(b, nullptr);
		QorTest::load_text(bl, c.text);
		EXPECT_EQ(c.expected, QorTest::read_floats(b.get_shader_data(), c.uniform)) << c.text;
	}
}

TEST(MaterialLoaderTest, Refusals)
{
	struct Case
	{
		bool basic;
		const char* text;
		const char* message_part;
	};
	// specular and emission accept three numbers, so a fourth is an error, unlike diffuse.
	const Case cases[] = {
		{ false, "color_map \"a.png\";", "color_map" },
		{ true, "specular 1 1 1 1;", "specular" },
		{ true, "emission 1 1 1 1;", "emission" },
		{ false, "texture \"a.png\";", "Material" },
		{ false, "sampler \"_nearest.samp\";", "Material" },
		{ true, "normal_map \"n.png\";", "Material" },
		{ false, "color \"red\";", "color" },
	};
	for(const Case& c: cases)
	{
		UnlitMaterial u;
		BasicMaterial b;
		UnlitMaterial::Loader ul(u, nullptr);
		BasicMaterial::Loader bl(b, nullptr);
		// Only data_error is caught. Another exception type would leave the loop and fail the test
		// before the remaining cases run.
		try
		{
			// The cast gives both branches of the conditional the common base type; the two loader
			// classes would not convert to each other.
			QorTest::load_text(c.basic ? static_cast<Qor::DataFile::Loader&>(bl) : ul, c.text, "m.mat");
			ADD_FAILURE() << c.text;
		}
		catch(const Qor::DataFile::data_error& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message_part)) << c.text << ": " << e.what();
		}
	}
}

TEST(MaterialLoaderTest, GenericLoaderPicksTheClass)
{
	QorTest::TextResources res;
	res.add_file("flat.mat", "type unlit;\ncolor 0 1 0;\n");
	res.add_file("shiny.mat", "type basic;\nspecular 1 1 1;\n");
	res.add_file("notype.mat", "color 0 1 0;\n");
	res.add_file("twice.mat", "type unlit;\ntype basic;\n");
	res.add_file("spot.mat", "type pbrish;\n");

	Material& flat = res.get<Material>("flat.mat");
	EXPECT_TRUE(dynamic_cast<UnlitMaterial*>(&flat));
	EXPECT_EQ((Floats{ 0, 1, 0, 1 }), QorTest::read_floats(flat.get_shader_data(), "unlit_material.color"));
	EXPECT_EQ(1, spec_values(res.get<Material>("shiny.mat")).at("use_specular"));
	// The address must match: asking by the derived class returns the object already loaded, not a
	// second copy.
	EXPECT_EQ(&flat, &res.get<UnlitMaterial>("flat.mat"));

	// These fail for a property without a type, a second type line and an unknown type name.
	for(const char* bad: { "notype.mat", "twice.mat", "spot.mat" })
		EXPECT_ANY_THROW(res.get<Material>(bad)) << bad;
}
