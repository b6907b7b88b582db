// The shadow map on llvmpipe: atlas placement, the shadow block's values, the views and their
// snapping, and a caster that darkens a lit floor in read-back.
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/sequence/sequence_template.h"
#include "gl/sequence/shadow_map.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/material/text_resources.h"
#include "tests/gl/material/uniform_reader.h"
#include "tests/gl/sequence/rect_mesh.h"

using namespace Qor::GL;
using QorTest::make_rect;
using QorTest::read_uniform;
using QorTest::read_floats;

namespace {

/// Counts its calls; draws nothing.
class Counter: public Renderable
{
public:
	unsigned setups = 0;
	unsigned finishes = 0;
	// The tag of each render call in order. Its size is the number of views drawn, and its
	// contents show which views were allowed to clear.
	std::vector<Tag> tags;

	void setup_frame(Renderer&) override { ++setups; }
	void finish_frame() override { ++finishes; }
	void render(Renderer&, Tag tag) override { tags.push_back(tag); }
};

/// A mesh drawn lit by its technique's method of the empty tag.
class LitMesh: public Renderable
{
public:
	Mesh& mesh;
	const Technique& technique;
	const Lighting& lighting;

	LitMesh(Mesh& m, const Technique& t, const Lighting& l): mesh(m), technique(t), lighting(l) { }

	void render(Renderer& renderer, Tag) override
	{
		// Keeps the lighting's data and the technique's settings from leaking into whatever is
		// drawn next.
		renderer.push_state();
		renderer.add_shader_data(lighting.get_shader_data());
		// Ignores the tag it is called with, so the same method is used however the map renders
		// its content.
		technique.get_method(Tag()).apply(renderer);
		mesh.draw(renderer);
		renderer.pop_state();
	}
};

/// Draws depth only, clearing first for the default tag as a sequence does.
class DepthCaster: public Renderable
{
public:
	Mesh& mesh;
	const Program& program;
	// A member and not a local, because the renderer's state is given its address.
	DepthTest depth{ LEQUAL, true };

	DepthCaster(Mesh& m, const Program& p): mesh(m), program(p) { }

	void render(Renderer& renderer, Tag tag) override
	{
		// A point light's four views belong to one region of the atlas. The first comes with the
		// empty tag and the others with "noclear"; clearing for those too would wipe the depth
		// already drawn.
		if(tag==Tag())
		{
			// A single value, for a target whose only attachment is depth; the colour targets
			// further down are cleared with two.
			const ClearValue value(1.0f);
			renderer.clear(&value);
		}
		renderer.push_state();
		renderer.set_shader_program(&program);
		renderer.set_depth_test(&depth);
		mesh.draw(renderer);
		renderer.pop_state();
	}
};

class ShadowMapTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	Renderer renderer;
	Counter content;
	Counter caster;
	Lighting lighting;
	// As many as the shadow block has entries. They start unattached, and each test attaches those
	// it needs.
	DirectionalLight suns[6];

	ShadowMapTest() { renderer.begin(); }
	~ShadowMapTest() override { renderer.end(); }
};

} // namespace

TEST_F(ShadowMapTest, AtlasPlacesSquaresFirstFitFromTheBottom)
{
	// Attached in order, so light i of a case also has entry i of the shadow block.
	for(DirectionalLight& s: suns)
		lighting.attach(s);

	// Regions are (left, bottom); a size without a place ends the row of lights.
	const struct { unsigned atlas; std::vector<unsigned> sizes; std::vector<Rect> placed; } cases[] = {
		{ 2048, { 1024, 1024, 1024, 1024, 1 }, { { 0, 0, 1024, 1024 }, { 1024, 0, 1024, 1024 },
			{ 0, 1024, 1024, 1024 }, { 1024, 1024, 1024, 1024 } } },
		{ 2048, { 512, 1024, 512, 512, 256 }, { { 0, 0, 512, 512 }, { 512, 0, 1024, 1024 },
			{ 1536, 0, 512, 512 }, { 0, 512, 512, 512 }, { 1536, 512, 256, 256 } } },
		{ 2048, { 1500, 600 }, { { 0, 0, 1500, 1500 } } },
		// The first light too must fit, and a square has an edge.
		{ 2048, { 2049 }, { } },
		{ 512, { 0 }, { } },
		{ 256, { 256, 1 }, { { 0, 0, 256, 256 } } },
	};
	for(const auto& c: cases)
	{
		ShadowMap shadows(c.atlas, c.atlas, content, lighting);
		for(unsigned i=0; i<c.sizes.size(); ++i)
		{
			// Sizes with an entry in placed must fit. The one after them must be refused, so its
			// index is also the number of lights that remain.
			if(i<c.placed.size())
			{
				shadows.add_light(suns[i], c.sizes[i], caster);
				EXPECT_EQ(c.placed[i], shadows.get_lights()[i].region) << c.atlas << " light " << i;
				continue;
			}
			try
			{
				shadows.add_light(suns[i], c.sizes[i], caster);
				// Does not throw, so the handler below cannot swallow it, and the checks after it
				// still run.
				ADD_FAILURE() << "light " << i << " of size " << c.sizes[i] << " was placed";
			}
			catch(const std::logic_error& e)
			{
				EXPECT_STREQ("ShadowMap::add_light", e.what());
			}
			// Nothing of the refused light stays behind.
			EXPECT_EQ(i, shadows.get_lights().size());
			EXPECT_EQ(i, shadows.get_views().size());
			// Type 0 marks an entry without a shadow, so the refused light must not have written
			// its type.
			EXPECT_EQ(0, read_uniform(shadows.get_shader_data(), "shadows["+std::to_string(i)+"].type").ints.at(0));
		}
		// Each light's region uniform is its square as fractions of the atlas.
		for(const ShadowMap::ShadowedLight& l: shadows.get_lights())
		{
			const float a = c.atlas;
			// The atlas sizes are powers of two, so these quotients are exact and can be compared
			// for equality. The region (1536, 512, 256, 256) of 2048 gives 0.75, 0.25, 0.125,
			// 0.125.
			const std::vector<float> expected = { l.region.left/a, l.region.bottom/a, l.region.width/a, l.region.height/a };
			EXPECT_EQ(expected, read_floats(shadows.get_shader_data(), "shadows["+std::to_string(l.shadow_index)+"].region"));
		}
	}
}

TEST_F(ShadowMapTest, BlockStartsWithSixEmptyEntries)
{
	ShadowMap shadows(256, 256, content, lighting);
	const ProgramData& data = shadows.get_shader_data();
	// Five members for each of six entries and the matrices; the store holds 32.
	EXPECT_EQ(31u, data.get_uniform_tags().size());
	for(int i=0; i<6; ++i)
	{
		const std::string entry = "shadows["+std::to_string(i)+"].";
		// Type 0 means no shadow. The other members still hold usable values, such as a region
		// that spans the whole atlas.
		EXPECT_EQ(std::vector<int>{ 0 }, read_uniform(data, entry+"type").ints) << i;
		EXPECT_EQ(std::vector<float>{ 1.0f }, read_floats(data, entry+"darkness")) << i;
		EXPECT_EQ(std::vector<int>{ 0 }, read_uniform(data, entry+"matrix_index").ints) << i;
		EXPECT_EQ((std::vector<float>{ 0, 0, 1, 1 }), read_floats(data, entry+"region")) << i;
		EXPECT_EQ((std::vector<float>{ 0, 1 }), read_floats(data, entry+"bias")) << i;
	}
	const Matrix identity;
	// Before a light is added the array holds one identity matrix, 16 floats.
	EXPECT_EQ(std::vector<float>(identity.data(), identity.data()+16), read_floats(data, "shd_world_matrix"));
}

TEST_F(ShadowMapTest, RefusalsLeaveTheMapAsItWas)
{
	DirectionalLight stranger;
	lighting.attach(suns[0]);
	ShadowMap shadows(1024, 1024, content, lighting);
	// A light must belong to the lighting, because its position there decides which entry of the
	// block it uses.
	EXPECT_THROW(shadows.add_light(stranger, 64, caster), std::invalid_argument);
	// The refusal above took up neither a place nor an entry, so this light becomes entry 0.
	shadows.add_light(suns[0], 64, caster);

	// Both ends of 0 to 1 are allowed. NaN has its own row because it compares false with
	// everything: a check for "below 0 or above 1" would let it through.
	const struct { float value; bool ok; } darkness[] = { { 0.25f, true }, { -0.01f, false }, { 1.5f, false }, { NAN, false }, { 1.0f, true }, { 0.0f, true } };
	// The last accepted value. After 0.25 the three refused ones must each leave 0.25 in the
	// block.
	float current = 1.0f;
	for(const auto& d: darkness)
	{
		if(d.ok)
		{
			shadows.set_darkness(d.value);
			current = d.value;
		}
		else
			EXPECT_THROW(shadows.set_darkness(d.value), std::invalid_argument) << d.value;
		EXPECT_EQ(std::vector<float>{ current }, read_floats(shadows.get_shader_data(), "shadows[0].darkness")) << d.value;
	}
	EXPECT_THROW(shadows.set_depth_bias(-1.0f), std::invalid_argument);

	// Without a lighting there is room for one light only.
	PointLight lamp;
	// This form takes one light directly, so that light has entry 0 without being attached to
	// anything.
	ShadowMap single(512, content, suns[1], caster);
	EXPECT_EQ(0, single.get_lights()[0].shadow_index);
	EXPECT_THROW(single.add_light(lamp, 64, caster), invalid_operation);
	EXPECT_EQ(1u, single.get_lights().size());
}

TEST_F(ShadowMapTest, PointLightThenDirectionalLight)
{
	PointLight lamp;
	lamp.set_position(Vector3(1, 2, 3));
	lighting.attach(suns[0]);
	lighting.attach(lamp);
	ShadowMap shadows(2048, 2048, content, lighting);
	shadows.set_target(Vector3(0, 0, 0), 10.0f);
	// The lamp is added first but attached second. Views follow the order of adding, block entries
	// the order of attaching, and mixing up the two would go unnoticed if the orders were equal.
	shadows.add_light(lamp, 1024, caster);
	shadows.add_light(suns[0], 2048-1024, caster);

	const auto& views = shadows.get_views();
	// Four views for the point light and one for the directional light.
	ASSERT_EQ(5u, views.size());
	// Here light counts in the order of adding, so the lamp is 0.
	const struct { int light; int face; } expected_views[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 0 } };
	for(unsigned i=0; i<5; ++i)
	{
		EXPECT_EQ(expected_views[i].light, views[i].light) << i;
		EXPECT_EQ(expected_views[i].face, views[i].face) << i;
	}
	const ProgramData& data = shadows.get_shader_data();
	// The lamp is the lighting's second light, the sun its first.
	const struct { const char* entry; int type; int matrix_index; } entries[] = { { "shadows[1].", 2, 0 }, { "shadows[0].", 1, 4 } };
	for(const auto& e: entries)
	{
		EXPECT_EQ(std::vector<int>{ e.type }, read_uniform(data, std::string(e.entry)+"type").ints) << e.entry;
		EXPECT_EQ(std::vector<int>{ e.matrix_index }, read_uniform(data, std::string(e.entry)+"matrix_index").ints) << e.entry;
	}

	// The four view directions point to the corners of a regular tetrahedron.
	Vector3 dirs[4];
	for(unsigned i=0; i<4; ++i)
		dirs[i] = -Vector3(views[i].face_matrix(0, 2), views[i].face_matrix(1, 2), views[i].face_matrix(2, 2));
	// Each of the six pairs once. Directions from the centre of a regular tetrahedron to its
	// corners have a cosine of -1/3 between any two.
	for(unsigned i=0; i<4; ++i)
		for(unsigned j=i+1; j<4; ++j)
			EXPECT_NEAR(-1.0f/3, dot(dirs[i], dirs[j]), 1e-5f) << i << "," << j;

	// Draws the casters into the atlas and fills the block, so the matrices and cameras are read
	// only after it.
	shadows.setup_frame(renderer);
	shadows.finish_frame();
	// One matrix for each view.
	EXPECT_EQ(5u, data.find_uniform(Tag("shd_world_matrix"))->array_size);
	// Each view renders the caster once; only the first view of a light may clear.
	const std::vector<Tag> tags = { Tag(), Tag("noclear"), Tag("noclear"), Tag("noclear"), Tag() };
	EXPECT_EQ(tags, caster.tags);
	// Only the lamp's views; the fifth belongs to the sun. All four look out from the lamp itself,
	// and their far plane is the radius given to set_target().
	for(unsigned i=0; i<4; ++i)
	{
		const Vector3& p = views[i].camera.get_position();
		EXPECT_NEAR(0.0f, length(p-lamp.get_position()), 1e-5f) << i;
		EXPECT_NEAR(0.01f, views[i].camera.get_near_clip(), 1e-7f) << i;
		EXPECT_FLOAT_EQ(10.0f, views[i].camera.get_far_clip()) << i;
	}
}

TEST_F(ShadowMapTest, BiasFollowsSizeAndDepthRange)
{
	PointLight lamp;
	lighting.attach(suns[0]);
	lighting.attach(lamp);
	// Wide enough for both squares side by side: 2048 and 1024 of 4096.
	ShadowMap shadows(4096, 2048, content, lighting);
	shadows.add_light(suns[0], 2048, caster);
	shadows.add_light(lamp, 1024, caster);
	shadows.set_target(Vector3(0, 0, 0), 10.0f);

	const ProgramData& data = shadows.get_shader_data();
	shadows.setup_frame(renderer);
	shadows.finish_frame();
	// The directional bias is the depth bias divided by the light's size in texels. The value
	// 0.001953125 is 4/2048, so the depth bias starts out as 4; set to 2, it gives 2/2048 below.
	EXPECT_EQ((std::vector<float>{ 0.001953125f, 0.0f }), read_floats(data, "shadows[0].bias"));
	// The first frame's point bias reads the depth range the cameras were made with.
	const float first_p = read_floats(data, "shadows[1].bias").at(0);

	shadows.set_depth_bias(2.0f);
	// Changed settings take effect with the next setup_frame(), so a second frame is needed before
	// reading again.
	shadows.setup_frame(renderer);
	shadows.finish_frame();
	EXPECT_EQ((std::vector<float>{ 2.0f/2048, 0.0f }), read_floats(data, "shadows[0].bias"));
	// Depth 0 at near and 1 at far: row 2, column 2 is far / (near - far).
	const std::vector<float> point = read_floats(data, "shadows[1].bias");
	ASSERT_EQ(2u, point.size());
	// With near 0.01 and far 10 this is 10/-9.99, about -1.001.
	EXPECT_NEAR(10.0f/(0.01f-10.0f), point[0], 1e-5f);
	EXPECT_NE(first_p, point[0]);
	// For a square of 1024 this comes to about 0.9904.
	EXPECT_NEAR(1-4.0f/(1024*0.4082483f), point[1], 1e-6f);
}

TEST_F(ShadowMapTest, DirectionalViewMovesByWholeTexels)
{
	lighting.attach(suns[0]);
	suns[0].set_direction(normalize(Vector3(0.3f, -0.5f, -0.8f)));
	ShadowMap shadows(1024, 1024, content, lighting);
	shadows.add_light(suns[0], 1024, caster);

	// The view is twice the radius wide, so 20 units fall on 1024 texels, about 0.0195 each.
	const float texel = 20.0f/1024;
	// Apart from the origin, none of these lies on a texel boundary by design of the grid, so the
	// view has to be moved to meet it.
	const Vector3 targets[] = { Vector3(0, 0, 0), Vector3(0.013f, 0.2f, -3.1f), Vector3(-7.77f, 3.01f, 0.5f), Vector3(123.4f, -56.7f, 8.9f) };
	for(const Vector3& t: targets)
	{
		shadows.set_target(t, 10.0f);
		shadows.setup_frame(renderer);
		shadows.finish_frame();
		const Camera& camera = shadows.get_views()[0].camera;
		const Matrix& to_light = camera.get_view_matrix();
		const Vector3& p = camera.get_position();
		// Only the two sideways axes; a shift along the light's direction does not change which
		// texel a point falls on.
		for(unsigned axis=0; axis<2; ++axis)
		{
			// The position's sideways coordinates in the light's frame.
			const float side = to_light(axis, 0)*p.x+to_light(axis, 1)*p.y+to_light(axis, 2)*p.z;
			// The position counted in texels, which has to come out as a whole number. Shadow
			// edges then stay put while the target moves, since a point keeps its place within a
			// texel.
			const float steps = side/texel;
			EXPECT_NEAR(std::round(steps), steps, 2e-3f*std::max(1.0f, std::abs(steps))) << t.x << " axis " << axis;
		}

		// The shadow matrix takes the target to within a texel of the middle of the region.
		const std::vector<float> m = read_floats(shadows.get_shader_data(), "shd_world_matrix");
		// One directional light gives one view and so a single matrix.
		ASSERT_EQ(16u, m.size());
		const Matrix shadow(m.data());
		const Vector4 c = shadow*Vector4(t.x, t.y, t.z, 1);
		// The light's region fills the whole atlas, so 0.5 is its middle. Rounding to a whole
		// texel can shift the target by half a texel at most, which is 0.5/1024 here.
		EXPECT_NEAR(0.5f, c.x, 0.5f/1024+1e-5f) << t.x;
		EXPECT_NEAR(0.5f, c.y, 0.5f/1024+1e-5f) << t.x;
		// The target also lies halfway through the depth range, so casters in front of it and
		// behind it are both covered.
		EXPECT_NEAR(0.5f, c.z, 1e-4f) << t.x;
	}
}

TEST_F(ShadowMapTest, SetupOncePerFrameAndTagsGateTheBinding)
{
	lighting.attach(suns[0]);
	ShadowMap shadows(256, 256, content, lighting);
	shadows.add_light(suns[0], 128, caster);
	// Doubles as the expected total: each of the counts below grows by one in a frame, however
	// often the calls are repeated.
	for(unsigned frame=1; frame<=2; ++frame)
	{
		shadows.setup_frame(renderer);
		shadows.setup_frame(renderer);
		EXPECT_EQ(frame, content.setups);
		EXPECT_EQ(frame, caster.setups);
		EXPECT_EQ(frame, caster.tags.size());
		// Ends the frame, so that the next setup_frame() does its work again; the second call
		// finds nothing left to finish.
		shadows.finish_frame();
		shadows.finish_frame();
		EXPECT_EQ(frame, content.finishes);
		// The casters are only drawn, not finished.
		EXPECT_EQ(0u, caster.finishes);
	}
}

TEST_F(ShadowMapTest, CasterDarkensTheFloorByDarkness)
{
	res.add_file("floor.tech", "method \"\" { receive_shadows true; material { type basic; diffuse 0.5 0.25 1; }; };\n");
	// The floor lies at z = 0. The caster hangs 0.5 above its left half, and with the light
	// shining straight down the shadow ends at x = 0.
	auto floor_mesh = make_rect(-2, 2, -2, 2, 0);
	auto caster_mesh = make_rect(-2, 0, -2, 2, 0.5f);
	suns[0].set_direction(Vector3(0, 0, -1));
	suns[0].set_color(Color(0.6f, 0.6f, 0.6f));
	lighting.attach(suns[0]);
	LitMesh floor(*floor_mesh, res.get<Technique>("floor.tech"), lighting);
	DepthCaster occluder(*caster_mesh, res.get<Program>("occluder.glsl.shader"));

	// RGBA8 gives one byte per channel, which the expected values below assume.
	RenderTarget target(64, 64, (FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, RGBA8)), DEPTH_ATTACHMENT));
	Camera camera;
	// The camera sees x and y from -1 to 1 on 64 pixels, 32 to a unit.
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(0.1f, 10.0f);
	camera.set_position(Vector3(0, 0, 1));
	camera.set_look_direction(Vector3(0, 0, -1));

	// The floor is the content and the occluder is passed only as a caster, so the occluder is
	// never drawn into the picture and cannot hide the floor from the camera.
	ShadowMap shadows(256, 256, floor, lighting);
	// A radius of 2 makes the light's view cover the whole floor.
	shadows.set_target(Vector3(0, 0, 0), 2.0f);
	shadows.add_light(suns[0], 256, occluder);

	// Ambient 0.2 of the diffuse colour, and the light's 0.6 of it where the floor is lit.
	const float diffuse[3] = { 0.5f, 0.25f, 1.0f };
	for(float darkness: { 1.0f, 0.5f, 0.0f })
	{
		shadows.set_darkness(darkness);
		renderer.push_state();
		renderer.set_framebuffer(&target.get_framebuffer());
		renderer.set_camera(camera);
		const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(values);
		// Must come before render(), which reads the atlas that is drawn here.
		shadows.setup_frame(renderer);
		shadows.render(renderer, Tag());
		shadows.finish_frame();
		renderer.pop_state();

		std::vector<unsigned char> px(64*64*4);
		glFinish();
		glBindTexture(GL_TEXTURE_2D, target.get_target_texture(COLOR_ATTACHMENT).get_id());
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		// Row 32: x = -0.5 lies under the caster, x = 0.5 beside it.
		const unsigned char* under = &px[(32*64+16)*4];
		// The centre of pixel 48 is at 48.5/32-1, about 0.52, and that of pixel 16 at about -0.48,
		// both well away from the shadow's edge.
		const unsigned char* beside = &px[(32*64+48)*4];
		for(unsigned i=0; i<3; ++i)
		{
			const float lit = 0.2f*diffuse[i]+0.6f*diffuse[i];
			// Darkness takes away only the light's share, never the ambient part. For red, lit is
			// 0.4 or 102; at darkness 0.5 it is 0.1+0.15, or about 64, and at 0 both pixels are
			// equal.
			const float shaded = 0.2f*diffuse[i]+0.6f*diffuse[i]*(1-darkness);
			EXPECT_NEAR(std::round(lit*255), beside[i], 2) << darkness << " channel " << i;
			EXPECT_NEAR(std::round(shaded*255), under[i], 2) << darkness << " channel " << i;
		}
	}
}

TEST_F(ShadowMapTest, TemplateCreatesTheMapOrRefuses)
{
	res.add_file("sun.light", "type directional;\ndirection 0 0 -1;\n");
	res.add_file("lamp.light", "type point;\nposition 0 0 2;\n");
	res.add_file("spare.light", "type directional;\n");
	// The sun comes first here, while the effect's block below names the lamp first, so the two
	// orders can be told apart.
	res.add_file("both.lightn", "light \"sun.light\";\nlight \"lamp.light\";\n");
	const char* lights = "light \"lamp.light\" { size 512; shadow_caster \"c\"; }; light \"sun.light\" { size 256; shadow_caster \"c\"; };";
	// Fills the slot of the light that names no shadow_caster, so that case gets as far as
	// add_light().
	Counter other;

	// The slots are what a builder would hand over: a null entry is a slot not yet filled, while a
	// missing name is an error of its own. The expected text tells the two apart.
	const struct { std::string block; std::map<std::string, Renderable*> slots; const char* error; } cases[] = {
		{ std::string("content \"x\"; lighting \"both.lightn\"; size 1024; darkness 0.25; enable_for_method \"lit\"; ")+lights,
			{ { "x", &content }, { "c", &caster } }, nullptr },
		{ "content \"x\"; lighting \"both.lightn\";", { { "x", nullptr } }, "ShadowMap::Template::create" },
		{ "content \"x\";", { { "x", &content } }, "ShadowMap::Template::create" },
		{ std::string("content \"x\"; lighting \"both.lightn\"; ")+lights, { { "x", &content } }, "\"c\"" },
		{ std::string("content \"x\"; lighting \"both.lightn\"; ")+lights, { { "x", &content }, { "c", nullptr } },
			"ShadowMap::Template::create" },
		// The light is not one of the lighting's.
		{ "content \"x\"; lighting \"both.lightn\"; light \"spare.light\" { size 8; };", { { "x", &content }, { "", &other } },
			"ShadowMap::add_light" },
		{ "content \"x\"; lighting \"both.lightn\"; size 256; depth_bias -1;", { { "x", &content } }, "ShadowMap::set_depth_bias" },
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.block);
		const std::string text = "effect \"fx\" { type shadow_map; "+c.block+" };";
		SequenceTemplate tmpl;
		// Reads from text, which is declared before it and so outlives it.
		Qor::IO::Memory mem(text.data(), text.size());
		Qor::DataFile::Parser parser(mem, "t.seq");
		SequenceTemplate::Loader ldr(tmpl, res);
		// Outside the try block: each of these descriptions must load, and only create() may
		// refuse. Even the negative depth bias is noticed only when the map is made.
		ldr.load(parser);
		const Effect::Template& fx = *tmpl.get_renderables().at(0).effect_template;
		if(c.error)
		{
			try
			{
				fx.create(c.slots);
				ADD_FAILURE() << "created";
			}
			catch(const std::exception& e)
			{
				EXPECT_STREQ(c.error, e.what());
			}
			// The checks below need a map that was created.
			continue;
		}

		std::unique_ptr<Effect> effect = fx.create(c.slots);
		auto& shadows = dynamic_cast<ShadowMap&>(*effect);
		EXPECT_TRUE(shadows.is_enabled_for_method(Tag("lit")));
		EXPECT_EQ(1024u, shadows.get_depth_texture().get_width());
		ASSERT_EQ(2u, shadows.get_lights().size());
		// The lamp comes first in the file but second in the lighting.
		EXPECT_EQ(1, shadows.get_lights()[0].shadow_index);
		EXPECT_EQ(2, shadows.get_lights()[0].type);
		EXPECT_EQ(0, shadows.get_lights()[1].shadow_index);
		// The lamp's 512 square takes the corner, so the sun's square starts at 512 on the bottom
		// edge.
		EXPECT_EQ(Rect(512, 0, 256, 256), shadows.get_lights()[1].region);
		// Darkness applies to the whole map, so the lamp's entry has it too, though the text
		// states it before any light.
		EXPECT_EQ(std::vector<float>{ 0.25f }, read_floats(shadows.get_shader_data(), "shadows[1].darkness"));
	}
}

TEST_F(ShadowMapTest, PointLightCasterDarkensTheFloor)
{
	res.add_file("floor.tech", "method \"\" { receive_shadows true; material { type basic; diffuse 0.5 0.25 1; }; };\n");
	auto floor_mesh = make_rect(-2, 2, -2, 2, 0);
	// The edge at x = 0 is directly below the lamp, so the shadow boundary on the floor is x = 0
	// as well: points with a negative x are dark.
	auto caster_mesh = make_rect(-3, 0, -3, 3, 0.25f);
	PointLight lamp;
	lamp.set_position(Vector3(0, 0, 0.5f));
	lighting.attach(suns[0]);
	// A black sun adds no light but takes the first place, so the lamp has to find its shadow
	// through entry 1.
	suns[0].set_color(Color(0, 0, 0));
	lighting.attach(lamp);
	LitMesh floor(*floor_mesh, res.get<Technique>("floor.tech"), lighting);
	// A point light's casters are drawn with a different program from the one used for the
	// directional light above.
	DepthCaster occluder(*caster_mesh, res.get<Program>("occluder_thsm.glsl.shader"));

	RenderTarget target(64, 64, (FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, RGBA8)), DEPTH_ATTACHMENT));
	Camera camera;
	camera.set_orthographic(2, 2);
	camera.set_depth_clip(0.1f, 10.0f);
	camera.set_position(Vector3(0, 0, 1.5f));
	camera.set_look_direction(Vector3(0, 0, -1));

	ShadowMap shadows(512, 512, floor, lighting);
	// The radius becomes the far distance of the lamp's views, and the sampled floor lies well
	// within it.
	shadows.set_target(Vector3(0, 0, 0), 5.0f);
	shadows.add_light(lamp, 512, occluder);

	// Two frames: the second one's bias reads the depth range the first one set.
	std::vector<unsigned char> px(64*64*4);
	for(unsigned frame=0; frame<2; ++frame)
	{
		renderer.push_state();
		renderer.set_framebuffer(&target.get_framebuffer());
		renderer.set_camera(camera);
		const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(values);
		shadows.setup_frame(renderer);
		shadows.render(renderer, Tag());
		shadows.finish_frame();
		renderer.pop_state();
	}
	glFinish();
	glBindTexture(GL_TEXTURE_2D, target.get_target_texture(COLOR_ATTACHMENT).get_id());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());

	// Attenuation 1 / (1 + d²), and the cosine to the lamp, at each sampled floor point.
	const float diffuse[3] = { 0.5f, 0.25f, 1.0f };
	// The lamp is low, so the far points fall in the side views, the near ones in the downward view.
	const struct { int x; int y; bool shadowed; } points[] = { { 24, 32, true }, { 40, 32, false }, { 4, 32, true }, { 60, 32, false },
		{ 4, 60, true }, { 60, 4, false }, { 20, 60, true }, { 44, 4, false }, { 60, 60, false }, { 4, 4, true } };
	for(const auto& p: points)
	{
		// From a pixel to its centre on the floor: x = 40 gives 40.5/32-1, about 0.27. Rows count
		// from the bottom in GL, so y grows upwards as in the world.
		const Vector3 at((p.x+0.5f)/32-1, (p.y+0.5f)/32-1, 0);
		const Vector3 to_lamp = lamp.get_position()-at;
		const float d = length(to_lamp);
		// The floor faces up, so z/d is the cosine. The map's darkness is still 1, so a shadowed
		// point gets no direct light at all. For pixel (40, 32) d is about 0.566, which gives
		// 0.883/1.321 or about 0.668, and a blue value near 221.
		const float direct = (p.shadowed ? 0.0f : to_lamp.z/d/(1+d*d));
		const unsigned char* c = &px[(p.y*64+p.x)*4];
		for(unsigned i=0; i<3; ++i)
			EXPECT_NEAR(std::round((0.2f+direct)*diffuse[i]*255), c[i], 3) << p.x << "," << p.y << " channel " << i;
	}
}
