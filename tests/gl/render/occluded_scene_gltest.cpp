// The occlusion test on Mesa: a wall drawn first hides what its queries find behind it.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/occluded_scene.h"
#include "gl/render/render_target.h"
#include "tests/gl/render/render_fixture.h"
#include "tests/gl/render/scene_probe.h"

using namespace Qor::GL;

namespace {

/// A probe that also draws a mesh at its matrix, writing depth.
class DrawingProbe: public QorTest::SceneProbe
{
public:
	Mesh* mesh = nullptr;
	const Program* program = nullptr;
	DepthTest depth{LESS, true};

	void render(Renderer& r, Tag tag) override
	{
		SceneProbe::render(r, tag);
		if(!mesh)
			return;
		r.push_state();
		r.set_shader_program(program);
		r.set_depth_test(&depth);
		r.set_matrix(*matrix);
		mesh->draw(r);
		r.pop_state();
	}
};

TEST(OccludedSceneNoGlobal, NeedsTheGlobalResources)
{
	EXPECT_THROW(OccludedScene(), std::exception);
}

using OccludedSceneTest = QorTest::RenderTest;

TEST_F(OccludedSceneTest, HiddenRenderablesAreNotDrawn)
{
	const float fov = 3.14159265f/2;
	Camera camera;
	camera.set_field_of_view(fov);
	camera.set_aspect_ratio(1);
	camera.set_depth_clip(0.1f, 100);
	camera.set_look_direction(Vector3(0, 0, -1));
	// Height of the view at unit distance, as the scene works it out.
	const float unit_height = 2.0f*std::tan(0.5f*fov);

	auto wall_mesh = QorTest::make_rect(-3, -3, 3, 3);
	// Built by the engine's compiler like the proxies' program, so that both place depth alike.
	const Program& program = resources.get<Program>("occluder.glsl.shader");

	std::vector<std::string> log;
	DrawingProbe probes[7];
	const char* names[7] = { "wall", "hidden", "partial", "quarter", "larger", "unplaced", "text" };
	for(unsigned i=0; i<7; ++i)
	{
		probes[i].name = names[i];
		probes[i].log = &log;
	}
	probes[0].place(0, 0, -5, 4.25f);
	probes[0].mesh = wall_mesh.get();
	probes[0].program = &program;
	probes[1].place(0, 0, -10, 0.5f);
	// Half behind the wall's edge.
	probes[2].place(6, 0, -10, 1);
	// A diameter of exactly a quarter of the view height is too small to occlude.
	probes[3].place(0, 0, -8, unit_height);
	probes[4].place(0, 0, -8, unit_height*1.01f);
	// Without a sphere, or with one of unknown extent, nothing can be tested.
	probes[5].matrix = Matrix::translation(Vector3(0, 0, -10));
	probes[6].place(0, 0, -10, 0);
	probes[6].sphere = Qor::Geometry::BoundingSphere<float, 3>();

	OccludedScene scene;
	for(DrawingProbe& p: probes)
		scene.add(p);

	RenderTarget target(64, 64, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	for(unsigned frame=0; frame<2; ++frame)
	{
		SCOPED_TRACE(frame);
		log.clear();
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue clear[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(clear);
		renderer.set_camera(camera);
		scene.render(renderer, Tag());
		renderer.end();
		// Occluders in address order, then what the queries let through.
		EXPECT_EQ("wall larger unplaced text partial", QorTest::joined(log));
	}
	EXPECT_EQ((QorTest::Rgba{ 255, 255, 255, 255 }), QorTest::read_pixel(target.get_framebuffer(), 32, 32));
}

/// A probe whose matrix lookup fails at one chosen call, counting from 1; 0 never fails.
class FailingProbe: public QorTest::SceneProbe
{
public:
	mutable unsigned calls = 0;
	unsigned fail_at = 0;

	const Matrix* get_matrix() const override
	{
		if(++calls==fail_at)
			throw std::runtime_error("no matrix now");
		return SceneProbe::get_matrix();
	}
};

TEST_F(OccludedSceneTest, AFailingProxyLeavesTheRendererBalanced)
{
	Camera camera;
	camera.set_field_of_view(3.14159265f/2);
	camera.set_aspect_ratio(1);
	camera.set_depth_clip(0.1f, 100);
	camera.set_look_direction(Vector3(0, 0, -1));
	std::vector<std::string> log;
	FailingProbe small;
	small.name = "small";
	small.log = &log;
	// Far and small: tested with a proxy, whose matrix is the last one the scene asks for.
	small.place(0, 0, -10, 0.5f);
	OccludedScene scene;
	scene.add(small);
	RenderTarget target(64, 64, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));

	auto frame = [&]{
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue clear[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
		renderer.clear(clear);
		renderer.set_camera(camera);
		try
		{
			scene.render(renderer, Tag());
		}
		catch(...)
		{
			renderer.end();
			throw;
		}
		renderer.end();
	};
	ASSERT_NO_THROW(frame());
	EXPECT_EQ("small", QorTest::joined(log));
	small.fail_at = 2*small.calls;
	EXPECT_THROW(frame(), std::runtime_error);
	// The renderer ended that frame with its one state, and the next frame runs as usual.
	log.clear();
	small.fail_at = 0;
	EXPECT_NO_THROW(frame());
	EXPECT_EQ("small", QorTest::joined(log));
}

} // namespace
