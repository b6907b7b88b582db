// Materials, render methods and techniques on Mesa: specialised programs shared through the
// global resources, method and technique files, inheritance and its overrides.
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/material/basic_material.h"
#include "gl/material/material.h"
#include "gl/material/technique.h"
#include "gl/material/unlit_material.h"
#include "gl/pipeline/module.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"

using namespace Qor::GL;
using Floats = std::vector<float>;
using Values = Material::SpecValues;

namespace {

// The bytes of a built-in resource file, unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string read_builtin(const std::string& name)
{
	std::ifstream in(std::string(QOR_BUILTIN_DIR)+"/"+name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// An unlit material under another module name, for a module that appears later.
class LateMaterial: public UnlitMaterial
{
public:
	void get_program_setup(std::string& module, SpecValues& values) const override
	{
		// The base call comes first because it fills in the module name as well; the values stay
		// those of the unlit material.
		UnlitMaterial::get_program_setup(module, values);
		module = "late.glsl";
	}
};

class TechniqueTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	// Owned by res and compared by address only, so the textures need no images. They are declared
	// after res because the constructor body takes them from it.
	const Texture* red;
	const Texture* green;

	TechniqueTest()
	{
		res.add("red.tex", std::make_unique<Texture2D>());
		res.add("green.tex", std::make_unique<Texture2D>());
		red = &res.get<Texture>("red.tex");
		green = &res.get<Texture>("green.tex");
	}

	// Registers the text as a file and loads it at once. The name is also what other texts use to
	// inherit from it.
	const Technique& technique(const std::string& name, const std::string& text)
	{
		res.add_file(name, text);
		return res.get<Technique>(name);
	}

	// The message of the exception that loading throws. "no error" contains none of the messages
	// expected in this file, so a text that loads by mistake fails the check.
	std::string load_error(const std::string& name, const std::string& text)
	{
		res.add_file(name, text);
		try
		{
			res.get<Technique>(name);
		}
		catch(const std::exception& e)
		{
			return e.what();
		}
		return "no error";
	}
};

bool contains(const std::string& text, const std::string& part)
{
	return text.find(part)!=std::string::npos;
}

} // namespace

TEST_F(TechniqueTest, ProgramsAreSharedByModuleAndValues)
{
	UnlitMaterial a, b, plain;
	a.set_texture(red);
	b.set_texture(green);
	// Colour and choice of texture are left out of what identifies a program. Only the flags
	// count, and a and b agree on those.
	b.set_color(Color(0.5f, 0, 0));
	const Program* p = a.get_shader_program(Values());
	ASSERT_TRUE(p);
	// The generated name is pinned as a literal, so a change in how module and values turn into a
	// name shows up here.
	EXPECT_EQ(p, res.find<Program>("_material_cb34408f327ae3ad.shader"));
	EXPECT_EQ(p, b.get_shader_program(Values()));
	// Values passed in win over the material's own: a has a texture, but with use_texture forced
	// to 0 it gets the program of the material without one.
	EXPECT_EQ(plain.get_shader_program(Values()), a.get_shader_program({ { "use_texture", 0 } }));
	EXPECT_NE(p, plain.get_shader_program(Values()));
}

TEST_F(TechniqueTest, MissingModuleThenPresent)
{
	LateMaterial m;
	// The failure must not be remembered: the same material object gets its program below, once
	// the module has been added.
	EXPECT_THROW(m.get_shader_program(Values()), Qor::key_error);
	res.add_file("late.glsl", read_builtin("unlit.glsl"));
	const Program* p = m.get_shader_program(Values());
	ASSERT_TRUE(p);
	std::string module;
	// The program is found under the name made from the module and the full set of values, which
	// get_spec_values returns even when no extra ones are passed.
	EXPECT_EQ(p, res.find<Program>(Material::make_program_name("late.glsl", m.get_spec_values(Values(), module))));
}

TEST_F(TechniqueTest, SpecialisationFollowsTextures)
{
	UnlitMaterial unlit;
	unlit.set_texture(red);
	unlit.set_alpha_cutoff(0.5f);
	std::string module;
	// Flags that are off are listed with 0, not left out. The extra parentheses keep the commas in
	// the braces from splitting the macro's arguments.
	EXPECT_EQ((Values{ { "use_alpha_cutoff", 1 }, { "use_texture", 1 }, { "use_vertex_color", 0 } }),
		unlit.get_spec_values(Values(), module));
	EXPECT_EQ(red, unlit.get_texture(Tag("color_tex")));
	// Asking for a texture name this material does not have gives null, not an exception.
	EXPECT_EQ(nullptr, unlit.get_texture(Tag("diffuse_map")));

	BasicMaterial basic;
	basic.set_shininess_map(red);
	// A shininess map has no effect without a specular colour, so its flag stays 0 until the
	// colour is set.
	EXPECT_EQ(0, basic.get_spec_values(Values(), module).at("use_shininess_map"));
	basic.set_specular(Color(0.1f, 0, 0));
	EXPECT_EQ(1, basic.get_spec_values(Values(), module).at("use_shininess_map"));
	// Setting the map alone is enough to switch on both reflectivity flags, unlike shininess
	// above.
	basic.set_reflectivity_map(green);
	basic.set_normal_map(green);
	Values v = basic.get_spec_values(Values(), module);
	EXPECT_EQ(1, v.at("use_reflectivity"));
	EXPECT_EQ(1, v.at("use_reflectivity_map"));
	EXPECT_EQ(1, v.at("use_normal_map"));
	EXPECT_EQ(green, basic.get_texture(Tag("normal_map")));
	EXPECT_EQ(nullptr, basic.get_texture(Tag("color_tex")));
	// The program is real: phong with these values links.
	EXPECT_TRUE(basic.get_shader_program(Values()));
}

TEST_F(TechniqueTest, MethodErrors)
{
	struct Case
	{
		const char* text;
		// A part of the expected message, not all of it.
		const char* message;
	};
	// The second and third cases show that uniforms need a shader named earlier in the same
	// method: one that follows is too late, and the program of a material does not count.
	const Case cases[] = {
		{ "method \"main\" { face_cull CULL_BACK; };", "no shader program in method" },
		{ "method \"main\" { uniforms { uniform \"alpha_cutoff.cutoff\" 0.5; }; shader \"unlit.glsl.shader\"; };", "Shader is required for uniforms" },
		{ "method \"main\" { material { type unlit; }; uniforms { uniform \"alpha_cutoff.cutoff\" 0.5; }; };", "Shader is required for uniforms" },
		{ "method \"main\" { material { color 1 1 1; }; };", "color" },
		{ "method \"main\" { material { }; };", "no store function" },
		{ "method \"main\" { face_cull SIDEWAYS; };", "conversion of 'SIDEWAYS' to CullMode" },
		{ "method \"main\" { shader \"unlit.glsl.shader\"; };\nmethod \"main\" { shader \"unlit.glsl.shader\"; };", "Tag(" },
	};
	unsigned n = 0;
	for(const Case& c: cases)
	{
		// A new name per case, bad0.tech, bad1.tech and so on, so that no text meets the one
		// before it.
		std::string name = "bad"+std::to_string(n++)+".tech";
		std::string what = load_error(name, c.text);
		EXPECT_TRUE(contains(what, c.message)) << c.text << ": " << what;
		// Name and colon together check that the message gives the place in the file.
		EXPECT_TRUE(contains(what, name+":")) << what;
	}
}

TEST_F(TechniqueTest, MaterialProgramAndFlags)
{
	const Technique& t = technique("box.tech",
		"method \"shadow\" { material { type unlit; texture \"red.tex\"; }; receive_shadows true; };\n"
		"method \"\" { shader \"unlit.glsl.shader\"; material { type basic; diffuse_map \"green.tex\"; }; };\n");
	const RenderMethod& shadow = t.get_method(Tag("shadow"));
	// A material written inside a method becomes a resource of its own, under a name made from the
	// technique's name and the method's tag.
	const Material* m = &res.get<Material>("box.tech: method[shadow]: material.mat");
	EXPECT_EQ(m, shadow.get_material());
	EXPECT_TRUE(shadow.is_program_from_material());
	// receive_shadows reaches the program as one extra value on top of the material's own.
	EXPECT_EQ(m->get_shader_program({ { "use_shadow_map", 1 } }), shadow.get_shader_program());
	EXPECT_EQ(red, shadow.get_texture(Tag("color_tex")));

	// The empty tag is tag 0; an explicit program wins over the material's.
	const RenderMethod* main = t.find_method(Tag());
	ASSERT_TRUE(main);
	EXPECT_EQ(&res.get<Program>("unlit.glsl.shader"), main->get_shader_program());
	// The empty tag appears as a pair of quotes in the generated name.
	EXPECT_EQ(&res.get<Material>("box.tech: method[\"\"]: material.mat"), main->get_material());
	// The explicit program replaces only the material's program; its textures still reach the
	// method.
	EXPECT_EQ(green, main->get_texture(Tag("diffuse_map")));
	// The material lists maps it never set: they get slots without textures.
	EXPECT_EQ(6u, main->get_texture_slots().size());
	// The two lookups differ on an unknown tag: find_method returns null, get_method throws.
	EXPECT_EQ(nullptr, t.find_method(Tag("other")));
	EXPECT_THROW(t.get_method(Tag("other")), Qor::key_error);
}

// Needs no fixture, because a bare technique without programs or textures touches no OpenGL.
TEST(TechniqueMethods, MissingMethodsAreNotMadeByLookups)
{
	Technique t;
	// A wrong tag fails where it is asked for, not later as a method without a program.
	EXPECT_THROW(t.get_method(Tag("main")), Qor::key_error);
	// The failed lookup above must leave nothing behind, as an inserting map access would.
	EXPECT_FALSE(t.has_method(Tag("main")));
	EXPECT_TRUE(t.get_methods().empty());

	RenderMethod& added = t.add_method(Tag("main"));
	EXPECT_EQ(&added, &t.get_method(Tag("main")));
	EXPECT_EQ(&added, t.find_method(Tag("main")));
	EXPECT_THROW(t.add_method(Tag("main")), Qor::key_error);
	// The refused second add leaves the first method in place and adds none.
	EXPECT_EQ(1u, t.get_methods().size());
}

TEST_F(TechniqueTest, InheritanceOverrides)
{
	res.add_file("base.mat", "type unlit;\ntexture \"red.tex\";\n");
	res.add_file("other.mat", "type unlit;\ncolor 0 0 1;\n");
	// The slot names "skin" and "tint" are what a child uses to override a texture or uniform.
	// "shadow" and "glow" share base.mat, but only "shadow" gives its material a slot name.
	technique("parent.tech",
		"method \"main\" {\n"
		"  shader \"unlit.glsl.shader\";\n"
		"  texture \"color_tex\" { texture \"red.tex\"; sampler \"_nearest.samp\"; slot \"skin\"; };\n"
		"  uniforms { uniform \"unlit_material.color\" 1.0 1.0 1.0 1.0; uniform \"alpha_cutoff.cutoff\" 0.25; };\n"
		"  uniform_slot \"unlit_material.color\" \"tint\";\n"
		"};\n"
		"method \"shadow\" { material \"base.mat\"; material_slot \"surface\"; };\n"
		"method \"glow\" { material \"base.mat\"; };\n");
	const Technique& parent = res.get<Technique>("parent.tech");
	// The uniform "nothing" matches no slot and is accepted silently, while an unknown texture or
	// material name is an error, as the table at the end shows.
	const Technique& child = technique("child.tech",
		"inherit \"parent.tech\" {\n"
		"  texture \"skin\" \"green.tex\";\n"
		"  uniforms { uniform \"tint\" 0.0 1.0 0.0 1.0; uniform \"nothing\" 3; };\n"
		"  material \"glow\" \"other.mat\";\n"
		"};\n"
		"method \"extra\" { shader \"unlit.glsl.shader\"; };\n");

	const RenderMethod& pm = parent.get_method(Tag("main"));
	const RenderMethod& cm = child.get_method(Tag("main"));
	EXPECT_EQ(green, cm.get_texture(Tag("color_tex")));
	// The override must stay in the child: the parent still has its red texture.
	EXPECT_EQ(red, pm.get_texture(Tag("color_tex")));
	// Only the texture was replaced. The sampler set next to it in the parent is kept.
	EXPECT_EQ(&res.get<Sampler>("_nearest.samp"), cm.get_sampler(Tag("color_tex")));
	// Written through the slot "tint", read back under the uniform's real name.
	EXPECT_EQ((Floats{ 0, 1, 0, 1 }), QorTest::read_floats(*cm.get_shader_data(), "unlit_material.color"));
	// Not overridden, so the child keeps the parent's 0.25 beside its own colour.
	EXPECT_EQ(Floats{ 0.25f }, QorTest::read_floats(*cm.get_shader_data(), "alpha_cutoff.cutoff"));
	// The child wrote to a store of its own; writing to a shared one would have turned the parent
	// green.
	EXPECT_EQ((Floats{ 1, 1, 1, 1 }), QorTest::read_floats(*pm.get_shader_data(), "unlit_material.color"));
	// By tag name: every method that used glow's material switches.
	EXPECT_EQ(&res.get<Material>("other.mat"), child.get_method(Tag("glow")).get_material());
	// "glow" stands for the material of that method, base.mat, so "shadow" switches as well,
	// although the child never mentions it.
	EXPECT_EQ(&res.get<Material>("other.mat"), child.get_method(Tag("shadow")).get_material());
	EXPECT_TRUE(child.has_method(Tag("extra")));

	// Copies share the parent's store until they change their values.
	const Technique& plain = technique("plain.tech", "inherit \"parent.tech\" { };\n");
	// Compared by address: with nothing overridden, both methods point to one store.
	EXPECT_EQ(pm.get_shader_data(), plain.get_method(Tag("main")).get_shader_data());
	EXPECT_NE(pm.get_shader_data(), cm.get_shader_data());

	// Text and expected part of the message. In the last one "main" is already inherited, so
	// defining it again clashes like a duplicate within one file.
	const char* bad[][2] = {
		{ "inherit \"parent.tech\" { texture \"nowhere\" \"green.tex\"; };", "\"nowhere\"" },
		{ "inherit \"parent.tech\" { material \"nowhere\" \"other.mat\"; };", "Tag(" },
		{ "inherit \"parent.tech\" { };\nmethod \"main\" { shader \"unlit.glsl.shader\"; };", "Tag(" },
	};
	unsigned n = 0;
	for(const auto& b: bad)
	{
		std::string what = load_error("bad_inherit"+std::to_string(n++)+".tech", b[0]);
		EXPECT_TRUE(contains(what, b[1])) << b[0] << ": " << what;
	}
}

// A slot name reaches less far than a method's tag: only "a" has the slot "surface", so "b" keeps
// base.mat although both started with the same material.
TEST_F(TechniqueTest, MaterialSlotOverride)
{
	res.add_file("base.mat", "type unlit;\n");
	res.add_file("other.mat", "type unlit;\ntexture \"green.tex\";\n");
	technique("p.tech", "method \"a\" { material \"base.mat\"; material_slot \"surface\"; };\n"
		"method \"b\" { material \"base.mat\"; };\n");
	const Technique& c = technique("c.tech", "inherit \"p.tech\" { material \"surface\" \"other.mat\"; };\n");
	const RenderMethod& a = c.get_method(Tag("a"));
	EXPECT_EQ(&res.get<Material>("other.mat"), a.get_material());
	EXPECT_EQ(green, a.get_texture(Tag("color_tex")));
	EXPECT_EQ(&res.get<Material>("base.mat"), c.get_method(Tag("b")).get_material());
	// The program must follow the new material. other.mat has a texture and base.mat has none, so
	// their use_texture flags differ, and a program kept from the parent would be the wrong one.
	EXPECT_EQ(a.get_material()->get_shader_program(Values()), a.get_shader_program());
}

TEST_F(TechniqueTest, CircularInheritanceIsACycleError)
{
	res.add_file("one.tech", "inherit \"two.tech\" { };\n");
	res.add_file("two.tech", "\ninherit \"one.tech\" { };\n");
	try
	{
		// Loading one.tech starts two.tech, which asks for one.tech while that is still being
		// loaded.
		res.get<Technique>("one.tech");
		FAIL() << "no error";
	}
	catch(const std::exception& e)
	{
		std::string what = e.what();
		EXPECT_TRUE(contains(what, "circular reference")) << what;
		// The error is placed where the circle closes, in two.tech, not in the file the test asked
		// for.
		EXPECT_TRUE(contains(what, "two.tech:2")) << what;
	}
}
