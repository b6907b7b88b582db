// Lights and the lighting that keeps them in its uniform values: slots, change counts,
// placement matrices and the data-file forms.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "datafile/exceptions.h"
#include "gl/error.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "tests/gl/load_text.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"

using namespace Qor::GL;
using QorTest::read_floats;
using QorTest::read_uniform;
using Floats = std::vector<float>;

namespace {

// For example, slot(2, "type") is "light_sources[2].type"; an empty member leaves the prefix with
// its dot, which is the form CountingLight records.
std::string slot(unsigned i, const std::string& member)
{
	return "light_sources["+std::to_string(i)+"]."+member;
}

// Reading through get_shader_data brings the slots up to date first. The types seen in these tests
// are 0 for an empty slot, 1 for a directional light and 2 for a point light.
int slot_type(const Lighting& l, unsigned i)
{
	return read_uniform(l.get_shader_data(), slot(i, "type")).ints.at(0);
}

// The matrix is indexed in column-major order, so elements 8 to 10 are the Z axis and 12 to 14 the
// translation.
Floats columns(const Matrix& m)
{
	Floats f;
	for(unsigned i=0; i<16; ++i)
		f.push_back(m[i]);
	return f;
}

void expect_near(const Floats& expected, const Floats& actual, float tolerance = 1e-6f)
{
	// A failed size check leaves this helper but not the calling test; it keeps the loop from
	// reading past the shorter list.
	ASSERT_EQ(expected.size(), actual.size());
	for(size_t i=0; i<expected.size(); ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

/// A light that records the slots it was written into.
class CountingLight: public PointLight
{
public:
	mutable std::vector<std::string> writes;

	using Light::update_shader_data;
	// This override would hide the base overload that takes a slot index, which is why the using
	// declaration is needed.
	void update_shader_data(ProgramData& data, const std::string& base) const override
	{
		writes.push_back(base+".");
		PointLight::update_shader_data(data, base);
	}
};

} // namespace

TEST(LightingTest, NewLightingHoldsTheBlockDefaults)
{
	Lighting l;
	const ProgramData& d = l.get_shader_data();
	// Three general uniforms plus four for each of six slots: 3+6*4 = 27.
	EXPECT_EQ(27u, d.get_uniform_tags().size());
	EXPECT_EQ((Floats{ 0.2f, 0.2f, 0.2f, 1.0f }), read_floats(d, "ambient_color"));
	EXPECT_EQ(FLOAT_VEC4, read_uniform(d, "ambient_color").type);
	EXPECT_EQ((Floats{ 0, 0, 0, 0 }), read_floats(d, "fog_color"));
	EXPECT_EQ(Floats{ 0 }, read_floats(d, "fog_density"));
	for(unsigned i=0; i<6; ++i)
	{
		EXPECT_EQ((Floats{ 0, 0, 1, 0 }), read_floats(d, slot(i, "position")));
		EXPECT_EQ((Floats{ 0, 0, 0 }), read_floats(d, slot(i, "color")));
		EXPECT_EQ(FLOAT_VEC3, read_uniform(d, slot(i, "color")).type);
		EXPECT_EQ(INT, read_uniform(d, slot(i, "type")).type);
		EXPECT_EQ(0, slot_type(l, i));
		EXPECT_EQ((Floats{ 1, 0, 0 }), read_floats(d, slot(i, "attenuation")));
	}
}

TEST(LightingTest, FogDensityRefusesNegativeAndNaN)
{
	Lighting l;
	l.set_fog_density(0.25f);
	// NaN is not less than zero, so a simple sign test would accept it. After each refusal both
	// the getter and the uniform must still hold 0.25.
	for(float bad: { -0.5f, NAN, -INFINITY })
	{
		try
		{
			l.set_fog_density(bad);
			ADD_FAILURE() << bad << " accepted";
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_STREQ("Lighting::set_fog_density", e.what());
		}
		EXPECT_EQ(0.25f, l.get_fog_density());
		EXPECT_EQ(Floats{ 0.25f }, read_floats(l.get_shader_data(), "fog_density"));
	}
	EXPECT_THROW(l.set_fog_half_distance(-3.0f), std::invalid_argument);
	l.set_fog_density(0.0f);
	EXPECT_EQ(0.0f, l.get_fog_density());
}

TEST(LightingTest, FogHalfDistanceLeavesHalfTheColour)
{
	Lighting l;
	l.set_fog_half_distance(10.0f);
	// The density is ln 2 divided by the distance, 0.6931472/10, so that exp(-distance*density) is
	// one half.
	EXPECT_FLOAT_EQ(0.06931472f, l.get_fog_density());
	EXPECT_NEAR(0.5, std::exp(-10.0*l.get_fog_density()), 1e-7);
	// A distance of zero gives an infinite density, which is accepted, unlike negative values and
	// NaN.
	l.set_fog_half_distance(0.0f);
	EXPECT_TRUE(std::isinf(l.get_fog_density()));
}

TEST(LightingTest, AttachKeepsOrderAndRefusesASeventhLight)
{
	Lighting l;
	DirectionalLight lights[7];
	for(unsigned i=0; i<6; ++i)
		l.attach(lights[i]);
	// Attaching a light again is no error even with all six slots taken, and it neither moves the
	// light nor uses another slot.
	l.attach(lights[0]);
	for(unsigned i=0; i<6; ++i)
		EXPECT_EQ(static_cast<int>(i), l.find_light_index(lights[i]));
	EXPECT_EQ(-1, l.find_light_index(lights[6]));
	try
	{
		l.attach(lights[6]);
		FAIL() << "a seventh light was attached";
	}
	catch(const invalid_operation& e)
	{
		EXPECT_STREQ("Lighting::attach", e.what());
	}
	// The refused light must leave no trace, and the six already attached keep their slots.
	EXPECT_EQ(-1, l.find_light_index(lights[6]));
	for(unsigned i=0; i<6; ++i)
		EXPECT_EQ(1, slot_type(l, i));
}

TEST(LightingTest, RefreshWritesOnlyChangedLights)
{
	Lighting l;
	CountingLight a, b, c;
	for(CountingLight* p: { &a, &b, &c })
		l.attach(*p);
	// Lights never changed still get their slots.
	l.get_shader_data();
	// The first read writes each light once, under the prefix of its own slot.
	EXPECT_EQ((std::vector<std::string>{ slot(0, "") }), a.writes);
	EXPECT_EQ((std::vector<std::string>{ slot(2, "") }), c.writes);
	// Nothing has changed since the last read, so this one must write no light; the counts below
	// would show it.
	l.get_shader_data();

	b.set_color(Color(0.5f, 0.5f, 0.5f));
	l.get_shader_data();
	EXPECT_EQ(1u, a.writes.size());
	EXPECT_EQ(2u, b.writes.size());
	EXPECT_EQ(1u, c.writes.size());
	// The changed light is rewritten in its own slot, 1.
	EXPECT_EQ((Floats{ 0.5f, 0.5f, 0.5f }), read_floats(l.get_shader_data(), slot(1, "color")));
}

TEST(LightingTest, DetachMovesLaterLightsForward)
{
	Lighting l;
	DirectionalLight a;
	PointLight b, c, stranger;
	b.set_position(Vector3(5, 0, 0));
	l.attach(a);
	l.attach(b);
	l.attach(c);
	l.get_shader_data();
	// Detaching a light that was not attached is ignored and moves nothing.
	l.detach(stranger);
	EXPECT_EQ(2, l.find_light_index(c));

	l.detach(a);
	const ProgramData& d = l.get_shader_data();
	EXPECT_EQ(0, l.find_light_index(b));
	EXPECT_EQ(1, l.find_light_index(c));
	// b and c have not changed since the last read, yet they must be written again because their
	// slots have; a change count alone cannot decide what to refresh.
	EXPECT_EQ((Floats{ 5, 0, 0, 1 }), read_floats(d, slot(0, "position")));
	EXPECT_EQ((Floats{ 0, 0, 0, 1 }), read_floats(d, slot(1, "position")));
	EXPECT_EQ(2, slot_type(l, 1));
	// The slot freed at the end goes back to type 0, so a shader does not see the last light
	// twice.
	EXPECT_EQ(0, slot_type(l, 2));
}

TEST(LightTest, SlotValuesOfNewLights)
{
	ProgramData d;
	DirectionalLight dl;
	dl.update_shader_data(d, 0);
	EXPECT_EQ(1, read_uniform(d, slot(0, "type")).ints.at(0));
	// For a directional light the position holds the direction towards the light, the reverse of
	// where it shines, with w = 0; a point light stores its place with w = 1.
	EXPECT_EQ((Floats{ 0, 0, 1, 0 }), read_floats(d, slot(0, "position")));
	EXPECT_EQ((Floats{ 1, 1, 1 }), read_floats(d, slot(0, "color")));
	EXPECT_EQ((Floats{ 1, 0, 0 }), read_floats(d, slot(0, "attenuation")));

	PointLight pl;
	pl.update_shader_data(d, 3);
	EXPECT_EQ(2, read_uniform(d, slot(3, "type")).ints.at(0));
	EXPECT_EQ((Floats{ 0, 0, 0, 1 }), read_floats(d, slot(3, "position")));
	EXPECT_EQ((Floats{ 1, 1, 1 }), read_floats(d, slot(3, "color")));
	EXPECT_EQ((Floats{ 1, 0, 1 }), read_floats(d, slot(3, "attenuation")));
}

TEST(LightTest, TransmittanceTintsTheColour)
{
	ProgramData d;
	DirectionalLight dl;
	dl.set_color(Color(1.0f, 0.8f, 0.6f, 1.0f));
	dl.set_transmittance(Color(0.5f, 1.0f, 1.0f, 1.0f));
	dl.update_shader_data(d, 0);
	// The two colours are multiplied component by component, 1*0.5 for red, and alpha is left out
	// of the three-component uniform.
	EXPECT_EQ((Floats{ 0.5f, 0.8f, 0.6f }), read_floats(d, slot(0, "color")));
}

TEST(LightTest, DirectionBuildsTheRotation)
{
	// The third column is the reversed unit direction. The first is the cross product of the
	// direction with a reference axis and the second completes the frame: (3, 4, 0) becomes (0.6,
	// 0.8, 0), and its cross product with Z is (0.8, -0.6, 0). A direction too close to the
	// reference axis would give a side axis of almost no length, so the reference depends on the
	// direction.
	struct Case
	{
		Vector3 direction;
		Floats matrix;
	};
	// Reference axis Z for the first, Y for the others; the last is the default.
	const float s = 1.0f/std::sqrt(1.0f+0.0016f);
	const Case cases[] = {
		{ Vector3(3, 4, 0), { 0.8f, -0.6f, 0, 0, 0, 0, 1, 0, -0.6f, -0.8f, 0, 0, 0, 0, 0, 1 } },
		{ Vector3(1, 0, 0.04f), { 0, -1, 0, 0, -0.04f*s, 0, s, 0, -s, 0, -0.04f*s, 0, 0, 0, 0, 1 } },
		{ Vector3(0, 0, 1), { -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1 } },
		{ Vector3(0, 0, -1), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
	};
	for(const Case& c: cases)
	{
		DirectionalLight l;
		l.set_direction(c.direction);
		expect_near(c.matrix, columns(l.get_matrix()), 1e-6f);
	}

	// Just past the threshold the side axis comes from Y: it lies in the XZ plane.
	DirectionalLight l;
	// At z = 0.04 in the table the side axis is (0, -1, 0), but at 0.06 it has no Y component, so
	// the switch lies between the two.
	l.set_direction(Vector3(1, 0, 0.06f));
	EXPECT_NEAR(0.0f, l.get_matrix()[1], 1e-7f);
	EXPECT_NEAR(1.0f, std::fabs(l.get_matrix()[5]), 1e-6f);
	DirectionalLight stored;
	stored.set_direction(Vector3(3, 4, 0));
	// The direction is stored at unit length, (3, 4, 0)/5.
	expect_near({ 0.6f, 0.8f, 0 }, { stored.get_direction().x, stored.get_direction().y, stored.get_direction().z });
}

TEST(LightTest, ZeroDirectionIsRefused)
{
	DirectionalLight l;
	l.set_direction(Vector3(0, 1, 0));
	std::uint32_t generation = l.get_generation();
	Floats before = columns(l.get_matrix());
	try
	{
		l.set_direction(Vector3(0, 0, 0));
		FAIL();
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("DirectionalLight::set_direction", e.what());
	}
	// Scaling Z by zero leaves the matrix without a Z axis, and so without a direction to take
	// from it.
	Matrix flat = Matrix::scaling(Vector3(1, 1, 0));
	try
	{
		l.set_matrix(flat);
		FAIL();
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("DirectionalLight::set_matrix", e.what());
	}
	// Both checks have to come before anything is stored: a refused value neither counts as a
	// change nor alters the matrix.
	EXPECT_EQ(generation, l.get_generation());
	EXPECT_EQ(before, columns(l.get_matrix()));
}

TEST(LightTest, SetMatrixKeepsOnlyWhatTheLightUses)
{
	Matrix m = Matrix::translation(Vector3(5, 0, 0))*Matrix::rotation(0.5f, Vector3(1, 0, 0))*Matrix::scaling(Vector3(2, 2, 2));
	DirectionalLight dl;
	dl.set_matrix(m);
	// Only the scaling changes the length of the Z axis, to 2, so halving it gives the unit axis
	// the light should keep. The translation is dropped, and the light shines along the negative
	// axis.
	Floats z = { m[8]/2, m[9]/2, m[10]/2 };
	Floats got = columns(dl.get_matrix());
	expect_near(z, { got[8], got[9], got[10] });
	expect_near({ 0, 0, 0, 1 }, { got[12], got[13], got[14], got[15] });
	expect_near({ -z[0], -z[1], -z[2] }, { dl.get_direction().x, dl.get_direction().y, dl.get_direction().z });

	PointLight pl;
	// A point light keeps the translation and discards the rotation.
	pl.set_matrix(Matrix::translation(Vector3(1, 2, 3))*Matrix::rotation(1.0f, Vector3(0, 1, 0)));
	EXPECT_EQ(Vector3(1, 2, 3), pl.get_position());
	EXPECT_EQ(columns(Matrix::translation(Vector3(1, 2, 3))), columns(pl.get_matrix()));
}

TEST(LightTest, EverySetterCountsOneChange)
{
	DirectionalLight dl;
	PointLight pl;
	// Several of these calls set the value a new light already has, so a setter counts a change
	// without comparing old and new.
	const std::vector<std::pair<const char*, std::function<void()>>> setters = {
		{ "set_color", [&] { dl.set_color(Color(1, 1, 1)); } },
		{ "set_direction", [&] { dl.set_direction(Vector3(0, 0, -1)); } },
		{ "set_transmittance", [&] { dl.set_transmittance(Color(1, 1, 1)); } },
		{ "directional set_matrix", [&] { dl.set_matrix(Matrix()); } },
		{ "set_position", [&] { pl.set_position(Vector3(0, 0, 0)); } },
		{ "set_attenuation", [&] { pl.set_attenuation(1, 0, 1); } },
		{ "point set_matrix", [&] { pl.set_matrix(Matrix()); } },
	};
	for(const auto& s: setters)
	{
		// Adding both counts lets one table serve both lights. A rise of exactly one also rules
		// out a set_matrix that counts once itself and again through another setter.
		std::uint32_t before = dl.get_generation()+pl.get_generation();
		s.second();
		EXPECT_EQ(before+1, dl.get_generation()+pl.get_generation()) << s.first;
	}
}

TEST(LightLoaderTest, LightFilesAndInlineLights)
{
	QorTest::TextResources res;
	res.add_file("lamp.light", "type point;\nposition 0 2 0;\nattenuation 1 0 0.5;\n");
	res.add_file("sun.light", "type directional;\ncolor 1 0.5 0;\ndirection 0 -1 0;\n");

	Light& lamp = res.get<Light>("lamp.light");
	PointLight* point = dynamic_cast<PointLight*>(&lamp);
	ASSERT_TRUE(point);
	EXPECT_EQ(Vector3(0, 2, 0), point->get_position());
	EXPECT_EQ(Vector3(1, 0, 0.5f), point->get_attenuation());
	// The file gives no colour, so this alpha is the default.
	EXPECT_EQ(1.0f, point->get_color().a);
	EXPECT_TRUE(dynamic_cast<DirectionalLight*>(&res.get<Light>("sun.light")));

	Lighting l;
	Lighting::Loader ldr(l, res);
	QorTest::load_text(ldr, "ambient 0.5 0.5 0.5;\nlight \"sun.light\";\nlight { type point; position 1 1 1; };\n"
		"light { type directional; };\nfog_half_distance 10;\n", "a.lightn");
	EXPECT_EQ((Floats{ 0.5f, 0.5f, 0.5f, 1.0f }), read_floats(l.get_shader_data(), "ambient_color"));
	EXPECT_EQ(0, l.find_light_index(res.get<Light>("sun.light")));
	// Inline lights are stored in the collection under the source name and a counter that starts
	// at 1. The light taken from sun.light does not advance the counter, although it fills slot 0.
	EXPECT_EQ(1, l.find_light_index(res.get<Light>("a.lightn: 1.light")));
	EXPECT_EQ(2, l.find_light_index(res.get<Light>("a.lightn: 2.light")));
	EXPECT_EQ(Vector3(1, 1, 1), res.get<PointLight>("a.lightn: 1.light").get_position());
	EXPECT_FLOAT_EQ(0.06931472f, l.get_fog_density());
}

TEST(LightLoaderTest, BadLightBlocks)
{
	struct Case
	{
		std::string text;
		std::string message_part;
	};
	// The type has to be the first statement of an inline block, as colour or position before it
	// is refused by name. A repeated type, an unknown one and an empty block fail as well.
	const Case cases[] = {
		{ "light { color 1 1 1; type point; };", "color" },
		{ "light { type spot; };", "\"spot\"" },
		{ "light { type point; type point; };", "duplicate type statement" },
		{ "light { position 1 2 3; };", "position" },
		{ "light { };", "no store function" },
		{ "light \"nothere.light\";", "nothere.light" },
		{ "fog_density -1;", "Lighting::set_fog_density" },
	};
	for(const Case& c: cases)
	{
		QorTest::TextResources res;
		Lighting l;
		Lighting::Loader ldr(l, res);
		try
		{
			QorTest::load_text(ldr, c.text, "bad.lightn");
			ADD_FAILURE() << c.text;
		}
		catch(const std::exception& e)
		{
			std::string what = e.what();
			EXPECT_NE(std::string::npos, what.find(c.message_part)) << c.text << ": " << what;
			// The source and line must appear in each message, even where a setter threw the
			// error, as with fog_density.
			EXPECT_NE(std::string::npos, what.find("bad.lightn:1")) << c.text << ": " << what;
		}
	}

	Lighting l;
	// Without a collection there is nowhere to keep an inline light, so the block is refused as a
	// data error.
	Lighting::Loader ldr(l, nullptr);
	EXPECT_THROW(QorTest::load_text(ldr, "light { type point; };"), Qor::DataFile::data_error);
}
