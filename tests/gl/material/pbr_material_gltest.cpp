// The physically based material on llvmpipe: its defaults, its keywords and the shared
// fresnel lookup against python3's evaluation of the same sample sum.
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/material/pbr_material.h"
#include "gl/material/technique.h"
#include "gl/material/render_method.h"
#include "gl/pipeline/sampler.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/run_python.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"

using namespace Qor::GL;

namespace {

// Loading a technique and building a program need the GL context of the base fixture, so even the
// keyword checks run on the device here.
class PbrMaterialTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };

	/// The material of the empty tag's method of a technique read from text.
	const PbrMaterial& load(const std::string& name, const std::string& material_text)
	{
		// The material text is wrapped in a method whose tag is the empty string, which is the one
		// that a default Tag finds on the next line. Each call needs its own file name in res.
		res.add_file(name, "method \"\" { material { type pbr; "+material_text+" }; };\n");
		const Material* m = res.get<Technique>(name).get_method(Qor::GL::Tag()).get_material();
		// The cast gives null for a missing material as well as for one of another class, and the
		// throw keeps the null from being dereferenced.
		const PbrMaterial* pbr = dynamic_cast<const PbrMaterial*>(m);
		if(!pbr)
			throw std::runtime_error("not a physically based material");
		return *pbr;
	}
};

// The parentheses of the call also shield the commas of the braced list, which the EXPECT_EQ macro
// would otherwise take as separate arguments.
std::vector<float> floats(std::initializer_list<float> v) { return v; }

} // namespace

TEST_F(PbrMaterialTest, DefaultsAndSpecialisation)
{
	PbrMaterial m;
	const ProgramData& data = m.get_shader_data();
	EXPECT_EQ(floats({ 0.8f, 0.8f, 0.8f, 1 }), QorTest::read_floats(data, "pbr_material.base_color"));
	EXPECT_EQ(floats({ 1, 1, 1, 1 }), QorTest::read_floats(data, "pbr_material.tint"));
	EXPECT_EQ(floats({ 0 }), QorTest::read_floats(data, "pbr_material.metalness"));
	EXPECT_EQ(floats({ 0.5f }), QorTest::read_floats(data, "pbr_material.roughness"));
	EXPECT_EQ(floats({ 0, 0, 0, 1 }), QorTest::read_floats(data, "pbr_material.emission"));
	EXPECT_EQ(floats({ 0 }), QorTest::read_floats(data, "alpha_cutoff.cutoff"));
	EXPECT_EQ(floats({ 1 }), QorTest::read_floats(data, "alpha_cutoff.feather"));

	std::string module;
	Material::SpecValues values;
	m.get_program_setup(module, values);
	EXPECT_EQ("pbr_material.glsl", module);
	// The whole map is compared, so with the default cutoff of 0 no alpha cutoff flag may appear
	// beside these seven.
	const Material::SpecValues all_off = { { "use_base_color_map", 0 }, { "use_normal_map", 0 },
		{ "use_metalness_map", 0 }, { "use_roughness_map", 0 }, { "use_occlusion_map", 0 },
		{ "use_emission", 0 }, { "use_emission_map", 0 } };
	EXPECT_EQ(all_off, values);

	// Only red, green and blue of the emission switch it on; NaN is not black.
	const struct { Color emission; int use_emission; } cases[] = {
		{ Color(0, 0, 0, 0.5f), 0 },
		{ Color(0, 0, 0.1f, 1), 1 },
		{ Color(std::nanf(""), 0, 0, 1), 1 },
	};
	for(const auto& c: cases)
	{
		m.set_emission(c.emission);
		// Emptied first, so that the flags read below come from this call and not from the
		// previous colour.
		values.clear();
		m.get_program_setup(module, values);
		EXPECT_EQ(c.use_emission, values["use_emission"]);
		EXPECT_EQ(0, values["use_emission_map"]);
	}

	// The default program builds on the driver.
	EXPECT_NE(nullptr, PbrMaterial().get_shader_program(Material::SpecValues()));
}

TEST_F(PbrMaterialTest, Keywords)
{
	// An sRGB value of 0.5 decodes to ((0.5+0.055)/1.055)^2.4, about 0.21404, while the tint is
	// stored without conversion. Both get alpha 1 from three numbers.
	const PbrMaterial& srgb = load("srgb.tech", "base_color_srgb 0.5 0.5 0.5; tint 1 0.5 0.25; metalness 1; roughness 0.25;");
	const std::vector<float> base = QorTest::read_floats(srgb.get_shader_data(), "pbr_material.base_color");
	// Stops the test on a wrong size, since the loop and the alpha check index the vector
	// directly.
	ASSERT_EQ(4u, base.size());
	for(unsigned i=0; i<3; ++i)
		EXPECT_NEAR(0.21404f, base[i], 1e-5f);
	EXPECT_EQ(1.0f, base[3]);
	EXPECT_EQ(floats({ 1, 0.5f, 0.25f, 1 }), QorTest::read_floats(srgb.get_shader_data(), "pbr_material.tint"));
	EXPECT_EQ(1.0f, srgb.get_metalness());
	EXPECT_EQ(0.25f, srgb.get_roughness());

	// Keywords other materials have, or forms this one lacks.
	const char* const refused[] = { "tint_map \"x.tex\";", "normal 1 1 1;", "occlusion 1;",
		"emission 1 1 1 1;", "diffuse 1 1 1;" };
	// Numbers the files refused0.tech to refused4.tech, so no text is looked up under a name used
	// before.
	unsigned n = 0;
	for(const char* text: refused)
		EXPECT_ANY_THROW(load("refused"+std::to_string(n++)+".tech", text)) << text;
}

TEST_F(PbrMaterialTest, LookupAndSamplerBindings)
{
	PbrMaterial m;
	const Sampler& own = res.get<Sampler>("_nearest.samp");
	// The material's own sampler applies to base_color_map even with no texture set, but the
	// fresnel lookup keeps its clamped linear one.
	m.set_sampler(&own);
	EXPECT_EQ(PbrMaterial::get_or_create_fresnel_lookup(), m.get_texture(Tag("fresnel_lookup")));
	EXPECT_EQ(&res.get<Sampler>("_linear_clamp.samp"), m.get_sampler(Tag("fresnel_lookup")));
	EXPECT_EQ(&own, m.get_sampler(Tag("base_color_map")));
	// An unknown slot and a known slot without a texture both answer null.
	EXPECT_EQ(nullptr, m.get_texture(Tag("diffuse_map")));
	EXPECT_EQ(nullptr, m.get_texture(Tag("base_color_map")));
}

TEST_F(PbrMaterialTest, LookupFromTheCollectionIsUsedAsIs)
{
	auto own = std::make_unique<Texture2D>();
	own->storage(RG8, 2, 2, 1);
	// The address is taken before the move, which leaves the unique_ptr empty. The texture must be
	// in the collection before a material asks for the lookup, or a generated one would be used.
	const Texture2D* expected = own.get();
	res.add("_pbr_fresnel_lookup.tex", std::move(own));
	EXPECT_EQ(expected, PbrMaterial().get_texture(Tag("fresnel_lookup")));
}

// The texel (u, v) holds the scale and bias for roughness u and n·v = v; python3 runs the
// same 1024-point Hammersley sum over GGX half vectors with Smith-Schlick geometry.
TEST_F(PbrMaterialTest, FresnelLookupMatchesTheSampleSum)
{
	PbrMaterial first;
	PbrMaterial second;
	const Texture* lookup = first.get_texture(Tag("fresnel_lookup"));
	ASSERT_NE(nullptr, lookup);
	EXPECT_EQ(lookup, second.get_texture(Tag("fresnel_lookup")));

	// Two bytes per texel, red for the scale and green for the bias, with rows of 256 bytes and no
	// padding.
	std::vector<unsigned char> texels(128*128*2);
	glBindTexture(GL_TEXTURE_2D, static_cast<const Texture2D*>(lookup)->get_id());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, texels.data());

	// Column, then row: { 5, 20 } stands for roughness 5.5/128, about 0.043, and n·v 20.5/128,
	// about 0.160, both taken at the texel's centre.
	const unsigned points[5][2] = { { 5, 20 }, { 30, 100 }, { 64, 64 }, { 100, 30 }, { 120, 120 } };
	std::string coords;
	for(const auto& p: points)
		coords += "("+std::to_string(p[0])+","+std::to_string(p[1])+"),";
	// rev mirrors the 32 bits of i and scales by 2^-32, so 1 gives 0.5 and 3 gives 0.75. Each half
	// vector h reflects v into l; directions below the surface add nothing but still count in the
	// division by n. The Schlick weight f splits g between bias and scale.
	const std::string script =
		"import math\n"
		"def rev(i): return int(format(i, \"032b\")[::-1], 2)*2.3283064e-10\n"
		"def lut(r, nv):\n"
		" n = 1024; k = r*r/2; a2 = r**4\n"
		" v = (math.sqrt(1-nv*nv), 0.0, nv); s = [0.0, 0.0]\n"
		" for i in range(n):\n"
		"  x, y = i/n, rev(i)\n"
		"  z = math.sqrt((1-y)/(1+(a2-1)*y)); q = math.sqrt(1-z*z); phi = 2*math.pi*x\n"
		"  h = (math.cos(phi)*q, math.sin(phi)*q, z)\n"
		"  vh = sum(p*q for p, q in zip(v, h))\n"
		"  l = tuple(2*vh*hc-vc for hc, vc in zip(h, v))\n"
		"  if l[2] <= 0: continue\n"
		"  g = (nv/(nv*(1-k)+k))*(l[2]/(l[2]*(1-k)+k))*vh/(h[2]*nv)\n"
		"  f = (1-vh)**5\n"
		"  s[0] += g*(1-f); s[1] += g*f\n"
		" return [c/n for c in s]\n"
		"for i, j in ["+coords+"]:\n"
		" print(*(round(255*min(1, c)) for c in lut((i+0.5)/128, (j+0.5)/128)))\n";
	// On the command line: a script file would be shared with the other build
	// of these tests that ctest runs at the same time.
	const std::string out = QorTest::run_python(script);

	const char* cursor = out.c_str();
	for(const auto& p: points)
	{
		int scale = -1, bias = -1, used = 0;
		// %n stores how far the scan got and isn't counted in the result, so two numbers give 2.
		// The next %d skips the newline left at the cursor.
		ASSERT_EQ(2, std::sscanf(cursor, "%d %d%n", &scale, &bias, &used)) << out;
		cursor += used;
		// Rows follow one another, so { 5, 20 } starts at byte (20*128+5)*2 = 5130.
		const unsigned char* t = &texels[(p[1]*128+p[0])*2];
		EXPECT_NEAR(scale, t[0], 3) << p[0] << "," << p[1];
		EXPECT_NEAR(bias, t[1], 3) << p[0] << "," << p[1];
	}
}
