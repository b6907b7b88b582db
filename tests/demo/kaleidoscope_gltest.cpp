// The kaleidoscope on llvmpipe: its target, the edge uniforms, and which calls draw.
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "demo/kaleidoscope.h"
#include "gl/mesh.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/program.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/texture_2d.h"
#include "tests/demo/demo_files.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;

namespace {

/// Fills the view with fill.glsl at a given time and counts the calls it gets.
class Fill: public Renderable
{
	Mesh& mesh;
	const Program& program;
	// Kept as a member because the renderer is handed its address on each draw.
	ProgramData shdata;

public:
	unsigned setups = 0;
	std::vector<Tag> renders;

	Fill(QorTest::TextResources& res, float time):
		mesh(res.get<Mesh>("background.mesh")),
		program(res.get<Program>("fill.glsl.shader"))
	{
		shdata.uniform("time", time);
	}

	void setup_frame(Renderer&) override { ++setups; }

	void render(Renderer& renderer, Tag tag) override
	{
		renders.push_back(tag);
		// Saving the state keeps this program from leaking into whatever the caller draws next.
		renderer.push_state();
		renderer.set_shader_program(&program, &shdata);
		mesh.draw(renderer);
		renderer.pop_state();
	}
};

std::vector<float> uniform_floats(const ProgramData& data, Tag tag)
{
	// A uniform that has not been set has no record and gives an empty list, which the tests use
	// to tell unset from zero. The size comes in bytes, so a vec2 of 8 bytes yields two floats.
	const ProgramData::UniformRecord* rec = data.find_uniform(tag);
	if(!rec)
		return { };
	const float* f = reinterpret_cast<const float*>(data.get_values().data()+rec->data_offset);
	return std::vector<float>(f, f+rec->data_size/sizeof(float));
}

class KaleidoscopeTest: public QorTest::GLDeviceTest
{
protected:
	QorTest::TextResources res{ true };
	Renderer renderer;

	KaleidoscopeTest() { QorTest::add_demo_files(res); }
};

} // namespace

TEST_F(KaleidoscopeTest, EdgeUniformsStartWithAWedgeAlongMinusY)
{
	Fill content(res, 0);
	Kaleidoscope k(8, content, res);
	// The angle is 3π/2, pointing along minus y, and the wedge is π/3 wide.
	EXPECT_FLOAT_EQ(4.712389f, k.get_angle());
	EXPECT_FLOAT_EQ(1.0471976f, k.get_wedge_angle());
	EXPECT_EQ(std::vector<float>{ 0.0035f }, uniform_floats(k.get_shader_data(), "edge_width"));
	// The edges depend on the angles and appear only with setup_frame, whereas edge_width is there
	// from construction.
	EXPECT_TRUE(uniform_floats(k.get_shader_data(), "edge1").empty());

	renderer.begin();
	k.setup_frame(renderer);
	renderer.end();
	const float s = std::sqrt(3.0f)/2;
	// The edges lie half a wedge, 30 degrees, to either side of 270: edge1 at 300 degrees is (0.5,
	// -0.866), edge2 at 240 is (-0.5, -0.866). The point inside lies half a unit along the middle.
	const struct { const char* name; float x, y; } expected[] = {
		{ "edge1", 0.5f, -s }, { "edge2", -0.5f, -s }, { "inside", 0.0f, -0.5f } };
	for(const auto& e: expected)
	{
		SCOPED_TRACE(e.name);
		std::vector<float> v = uniform_floats(k.get_shader_data(), e.name);
		ASSERT_EQ(2u, v.size());
		EXPECT_NEAR(e.x, v[0], 1e-6);
		EXPECT_NEAR(e.y, v[1], 1e-6);
	}
}

TEST_F(KaleidoscopeTest, TargetIsASquareOfFourSampleHalfFloats)
{
	Fill content(res, 0);
	// The odd size shows that the target is not rounded to an even number or a power of two.
	for(unsigned size: { 1080u, 17u })
	{
		Kaleidoscope k(size, content, res);
		const RenderTarget& target = k.get_target();
		EXPECT_EQ(size, target.get_width());
		EXPECT_EQ(size, target.get_height());
		EXPECT_EQ(4u, target.get_framebuffer().get_format().get_samples());
		EXPECT_EQ(RGBA16F, target.get_target_texture(0).get_format());
		EXPECT_EQ(size, target.get_target_texture(0).get_height());
	}
}

TEST_F(KaleidoscopeTest, ContentIsRenderedEachFrameAndDrawnForTheEmptyTagOnly)
{
	Fill content(res, 32);
	Kaleidoscope k(16, content, res);
	RenderTarget out(16, 16, FrameFormat(COLOR_ATTACHMENT));
	const ClearValue blue(Color(0, 0, 1, 1));

	renderer.begin();
	k.setup_frame(renderer);
	// Set after setup_frame, which renders the content into the kaleidoscope's own target.
	renderer.set_framebuffer(&out.get_framebuffer());
	renderer.clear(&blue);
	// A tag other than the empty one must draw nothing, so the blue of the clear survives.
	k.render(renderer, "other");
	renderer.end();
	EXPECT_EQ((std::array<int, 4>{ 0, 0, 255, 255 }), QorTest::pixel_at(out.get_framebuffer(), 8, 8));

	renderer.begin();
	k.setup_frame(renderer);
	renderer.set_framebuffer(&out.get_framebuffer());
	// There is no clear in this frame: the picture still holds blue, so the new colour can only
	// come from this call.
	k.render(renderer, Tag());
	renderer.end();
	// The content's colour at time 32, through the half-float target.
	EXPECT_EQ((std::array<int, 4>{ 128, 255, 0, 255 }), QorTest::pixel_at(out.get_framebuffer(), 8, 8));
	// One setup and one render per frame, also in the first, where the kaleidoscope itself drew
	// nothing. The content sees the empty tag both times, not "other".
	EXPECT_EQ(2u, content.setups);
	EXPECT_EQ((std::vector<Tag>{ Tag(), Tag() }), content.renders);
}
