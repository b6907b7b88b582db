// What the renderer hands shaders: the model and normal matrices, the camera's matrices and program data.
#include <algorithm>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/render/camera.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/render_target.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using QorTest::Rgba;
using Calls = std::vector<std::string>;

namespace {

using RendererUniformsTest = QorTest::RenderTest;

// A 64x64 target with depth, cleared, in a begun frame of the test's renderer.
struct Frame
{
	Renderer& renderer;
	RenderTarget target{ 64, 64, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT) };

	Frame(Renderer& r, float clear_depth = 1.0f):
		renderer(r)
	{
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(clear_depth) };
		renderer.clear(values);
	}

	~Frame() { renderer.end(); }
};

} // namespace

TEST_F(RendererUniformsTest, CameraMapsTheClipRangeToTheDepthRange)
{
	auto program = QorTest::make_program(
		"  pos = vertex;\n  vec4 p = clip_eye_matrix*eye_world_matrix*world_obj_matrix*vec4(vertex, 1.0);\n"
		// GL clips depth from -w to w; the engine's shaders are converted likewise.
		"  gl_Position = vec4(p.xy, 2.0*p.z-p.w, p.w);\n",
		"  frag_color = vec4(1.0);\n");
	// Small squares on the near plane (left of the centre) and on the far plane (right of it).
	Mesh squares(VERTEX3);
	{
		MeshBuilder builder(squares);
		const float near_z = -0.1f;
		const float far_z = -10.0f;
		for(float z: { near_z, far_z })
		{
			float s = -z*0.01f;
			float x = (z==near_z ? -2 : 2)*s;
			builder.begin(TRIANGLE_STRIP);
			builder.vertex(x-s, -s, z);
			builder.vertex(x+s, -s, z);
			builder.vertex(x-s, s, z);
			builder.vertex(x+s, s, z);
			builder.end();
		}
	}
	Camera camera;
	camera.set_aspect_ratio(1);
	DepthTest always(ALWAYS, true);
	{
		Frame frame(renderer, 0.5f);
		renderer.set_camera(camera);
		renderer.set_shader_program(program.get());
		renderer.set_depth_test(&always);
		// Rounding may put a vertex on the far plane just beyond it; clamping keeps its fragments.
		glEnable(GL_DEPTH_CLAMP);
		squares.draw(renderer);
		glDisable(GL_DEPTH_CLAMP);
		// 0.01 of the depth at 45 degrees is 0.024 of the half height: 0.77 pixels from the centre at x = +-1.55.
		EXPECT_NEAR(0.0f, QorTest::read_depth(frame.target.get_framebuffer(), 31-1, 32), 1e-6);
		EXPECT_NEAR(1.0f, QorTest::read_depth(frame.target.get_framebuffer(), 32+1, 32), 1e-6);
	}
}

TEST_F(RendererUniformsTest, NormalMatrixIsTheInverseTranspose)
{
	// The normal matrix's first column, scaled into colours.
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = vec4(world_obj_normal_matrix[0]*0.5, 1.0);\n", { }, QorTest::object_block);
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	Frame frame(renderer);
	renderer.set_shader_program(program.get());
	renderer.set_matrix(Matrix::scaling(Vector3(2, 1, 1)));
	quad->draw(renderer);
	// 0.5 * 0.5 = 0.25 of 255.
	EXPECT_EQ((Rgba{ 64, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
	// Setting a camera puts the model matrix back to the identity.
	Camera camera;
	renderer.set_camera(camera);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 128, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
}

TEST_F(RendererUniformsTest, ChangedDataOfAPoppedStateIsAppliedAgain)
{
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = tint;\n", { }, "uniform vec4 tint;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData tint;
	tint.uniform(Tag("tint"), 1.0f, 0.0f, 0.0f, 1.0f);
	Frame frame(renderer);
	const Framebuffer& fb = frame.target.get_framebuffer();
	renderer.set_shader_program(program.get());
	for(int round=0; round<2; ++round)
	{
		renderer.push_state();
		renderer.add_shader_data(tint);
		quad->draw(renderer);
		renderer.pop_state();
		EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(fb, 5, 5)) << round;
	}
	tint.uniform(Tag("tint"), 0.0f, 1.0f, 0.0f, 1.0f);
	renderer.push_state();
	renderer.add_shader_data(tint);
	quad->draw(renderer);
	renderer.pop_state();
	EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), QorTest::read_pixel(fb, 5, 5));
}

TEST_F(RendererUniformsTest, LooseUniformsComeFromEveryProgramData)
{
	// Both stores fill the program's default block; each must keep the members the other lacks,
	// and the later one wins where both have a value.
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = red+green+alpha;\n", { }, "uniform vec4 red;\nuniform vec4 green;\nuniform vec4 alpha;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData first;
	first.uniform(Tag("red"), 1.0f, 0.0f, 0.0f, 0.0f);
	first.uniform(Tag("alpha"), 0.0f, 0.0f, 1.0f, 1.0f);
	ProgramData second;
	second.uniform(Tag("green"), 0.0f, 1.0f, 0.0f, 0.0f);
	second.uniform(Tag("alpha"), 0.0f, 0.0f, 0.0f, 1.0f);
	Frame frame(renderer);
	renderer.set_shader_program(program.get());
	renderer.add_shader_data(first);
	renderer.add_shader_data(second);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 255, 255, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
}

TEST_F(RendererUniformsTest, UnchangedStateReachesGLOnce)
{
	GLCallLog::wrap_upload_slots();
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = world_obj_matrix*vec4(vertex, 1.0);\n",
		"  frag_color = tint;\n", { }, "uniform vec4 tint;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData tint;
	tint.uniform(Tag("tint"), 1.0f, 0.0f, 0.0f, 1.0f);
	Camera camera;
	Frame frame(renderer);
	renderer.set_camera(camera);
	renderer.set_shader_program(program.get(), &tint);
	quad->draw(renderer);

	// The same draw again sends only the draw.
	GLCallLog::start();
	quad->draw(renderer);
	EXPECT_EQ(Calls{ "glDrawElements" }, GLCallLog::stop());

	// A new model matrix is uploaded and the program stays.
	const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
	renderer.clear(values);
	renderer.set_matrix(Matrix::translation(Vector3(0.5f, 0, 0)));
	GLCallLog::start();
	quad->draw(renderer);
	Calls calls = GLCallLog::stop();
	EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "glUseProgram"));
	EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "glNamedBufferSubData")) << calls.size();
	EXPECT_EQ("glDrawElements", calls.back());
	EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
	EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 60, 5));
}
