// The renderer on Mesa: its state stack, the rules by which it applies state, clears and queries.
#include <functional>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/linal/matrix.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/sampler.h"
#include "gl/query_pool.h"
#include "gl/render/camera.h"
#include "gl/render/render_target.h"
#include "gl/texture_2d.h"
#include "tests/gl/error_text.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::Rgba;
using QorTest::error_text;

namespace {

using RendererTest = QorTest::RenderTest;

// What GL has bound on a texture unit: GL_TEXTURE_BINDING_2D or GL_SAMPLER_BINDING.
int bound_on_unit(unsigned unit, GLenum what)
{
	int id = 0;
	glActiveTexture(GL_TEXTURE0+unit);
	glGetIntegerv(what, &id);
	glActiveTexture(GL_TEXTURE0);
	return id;
}

} // namespace

TEST_F(RendererTest, StackErrors)
{
	struct Case { const char* name; std::function<void()> call; const char* error; };
	const Case outside[] =
	{
		{ "end", [&]{ renderer.end(); }, "Renderer::end" },
		{ "push", [&]{ renderer.push_state(); }, "Renderer::push_state" },
		{ "get_state", [&]{ renderer.get_state(); }, "Renderer::get_state" },
		{ "get_camera", [&]{ renderer.get_camera(); }, "Renderer::get_camera" },
		{ "set_matrix", [&]{ renderer.set_matrix(Matrix()); }, "Renderer::set_matrix" },
		{ "set_texture", [&]{ renderer.set_texture(Tag("t"), nullptr, nullptr); }, "Renderer::set_texture" },
		{ "set_shader_program", [&]{ renderer.set_shader_program(nullptr); }, "Renderer::set_shader_program" },
		{ "set_object_lod", [&]{ renderer.set_object_lod(1); }, "Renderer::set_object_lod" },
		{ "clear", [&]{ renderer.clear(nullptr); }, "Renderer::clear" },
	};
	// Outside a frame every operation names itself instead of touching a missing state.
	for(const Case& c: outside)
		EXPECT_EQ(c.error, error_text<invalid_operation>(c.call)) << c.name;
	EXPECT_EQ("Renderer::pop_state", error_text<stack_underflow>([&]{ renderer.pop_state(); }));

	renderer.begin();
	EXPECT_EQ(1u, renderer.get_frame());
	EXPECT_EQ("Renderer::begin", error_text<invalid_operation>([&]{ renderer.begin(); }));
	EXPECT_EQ("Renderer::pop_state", error_text<stack_underflow>([&]{ renderer.pop_state(); }));
	renderer.push_state();
	EXPECT_EQ("Renderer::end", error_text<invalid_operation>([&]{ renderer.end(); }));
	renderer.pop_state();

	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	EXPECT_EQ("Renderer::apply_state", error_text<invalid_operation>([&]{ quad->draw(renderer); }));
	EXPECT_EQ("Renderer::resolve_multisample", error_text<invalid_operation>([&]{ renderer.resolve_multisample(); }));
	Framebuffer window_fb = Framebuffer::system();
	window_fb.resize_system(64, 64);
	renderer.set_framebuffer(&window_fb);
	ClearValue red(Color(1, 0, 0, 1));
	std::vector<ClearValue> values(window_fb.get_format().size(), red);
	renderer.clear(values.data());
	EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(window_fb, 3, 3));
	renderer.end();

	renderer.begin();
	EXPECT_EQ(2u, renderer.get_frame());
	renderer.end();
	renderer.next_frame();
	EXPECT_EQ(3u, renderer.get_frame());
	renderer.begin();
	renderer.end();
	EXPECT_EQ(3u, renderer.get_frame());
}

TEST_F(RendererTest, StatesRestoreOnPop)
{
	Camera camera;
	Rect view(1, 2, 3, 4);
	renderer.begin();
	renderer.set_object_lod(2);
	renderer.push_state();
	renderer.set_matrix(Matrix::translation(Vector3(1, 0, 0)));
	renderer.set_camera(camera);
	EXPECT_EQ(Matrix(), renderer.get_matrix());
	renderer.set_viewport(&view);
	renderer.set_object_lod(3);
	renderer.set_object_key(42);
	EXPECT_EQ(&camera, renderer.get_camera());
	EXPECT_EQ(&view, renderer.get_state().viewport);
	EXPECT_EQ(42u, renderer.get_state().object_key);
	renderer.pop_state();
	EXPECT_EQ(nullptr, renderer.get_camera());
	EXPECT_EQ(nullptr, renderer.get_state().viewport);
	EXPECT_EQ(2u, renderer.get_object_lod());
	EXPECT_EQ(0u, renderer.get_state().object_key);
	renderer.end();
}

TEST_F(RendererTest, LastTextureOfATagWinsAndPopRestoresTheFirst)
{
	auto red = QorTest::make_texture(255, 0, 0);
	auto green = QorTest::make_texture(0, 255, 0);
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = texture(tex, vec2(0.5));\n", { { "tex", 3 } });
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	Framebuffer window_fb = Framebuffer::system();
	window_fb.resize_system(64, 64);
	const Tag tex("tex");

	renderer.begin();
	renderer.set_framebuffer(&window_fb);
	renderer.set_shader_program(program.get());
	renderer.set_texture(tex, red.get(), nullptr);
	renderer.push_state();
	renderer.set_texture(tex, green.get(), nullptr);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), QorTest::read_pixel(window_fb, 10, 10));
	EXPECT_EQ(int(green->get_id()), bound_on_unit(3, GL_TEXTURE_BINDING_2D));
	renderer.pop_state();
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(window_fb, 10, 10));

	// Two settings in one state: only the second counts.
	renderer.set_texture(tex, green.get(), nullptr);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), QorTest::read_pixel(window_fb, 10, 10));

	// A null sampler is the built-in linear clamped one.
	const Sampler& linear_clamp = resources.get<Sampler>("_linear_clamp.samp");
	renderer.set_texture(tex, red.get(), nullptr);
	quad->draw(renderer);
	EXPECT_EQ(int(linear_clamp.get_id()), bound_on_unit(3, GL_SAMPLER_BINDING));

	// A texture that its manager has not loaded yet is drawn as the placeholder.
	ResourceManager manager;
	manager.set_loading_policy(ResourceManager::LOAD_MANUALLY);
	Texture2D pending;
	pending.set_manager(&manager);
	renderer.set_texture(tex, &pending, nullptr);
	quad->draw(renderer);
	EXPECT_EQ(int(resources.get<Texture2D>("_placeholder.png").get_id()), bound_on_unit(3, GL_TEXTURE_BINDING_2D));
	renderer.end();
	pending.set_manager(nullptr);

	// Nothing bound in one frame reaches the next.
	renderer.begin();
	renderer.set_framebuffer(&window_fb);
	renderer.set_shader_program(program.get());
	quad->draw(renderer);
	EXPECT_EQ(0, bound_on_unit(3, GL_TEXTURE_BINDING_2D));
	renderer.end();
}

TEST_F(RendererTest, SingularModelMatrixFailsAtTheDraw)
{
	auto program = QorTest::make_color_program(1, 1, 1);
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	renderer.begin();
	renderer.set_shader_program(program.get());
	renderer.push_state();
	renderer.set_matrix(Matrix::scaling(Vector3(1, 0, 1)));
	EXPECT_THROW(quad->draw(renderer), Qor::LinAl::not_invertible);
	renderer.pop_state();
	renderer.end();
}

TEST_F(RendererTest, ClearReachesDepthWhateverTheLastDrawMasked)
{
	RenderTarget target(16, 16, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	auto program = QorTest::make_color_program(1, 1, 1);
	auto quad = QorTest::make_rect(-1, -1, 1, 1, 0.5f);
	DepthTest no_write(ALWAYS, false);
	const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(0.25f) };

	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	renderer.set_shader_program(program.get());
	renderer.set_depth_test(&no_write);
	renderer.clear(values);
	quad->draw(renderer);
	const ClearValue depth_one[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
	renderer.clear(depth_one);
	EXPECT_FLOAT_EQ(1.0f, QorTest::read_depth(target.get_framebuffer(), 5, 5));
	GLboolean mask = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
	EXPECT_TRUE(mask);
	// The next draw brings the state's own test back.
	quad->draw(renderer);
	glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
	EXPECT_FALSE(mask);
	EXPECT_FLOAT_EQ(1.0f, QorTest::read_depth(target.get_framebuffer(), 5, 5));
	renderer.end();
}

TEST_F(RendererTest, ScopedQueryCountsVisibleSamples)
{
	RenderTarget target(16, 16, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	auto program = QorTest::make_color_program(1, 1, 1);
	auto front = QorTest::make_rect(-1, -1, 1, 1, -0.5f);
	auto behind = QorTest::make_rect(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
	auto nearer = QorTest::make_rect(-0.5f, -0.5f, 0.5f, 0.5f, -0.9f);
	DepthTest less(LESS, true);
	const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
	QueryPool pool(OCCLUSION_QUERY, 2);

	renderer.begin();
	renderer.set_framebuffer(&target.get_framebuffer());
	renderer.set_shader_program(program.get());
	renderer.set_depth_test(&less);
	renderer.clear(values);
	front->draw(renderer);
	{
		QueryPool::ScopedQuery query(renderer, pool, 0);
		behind->draw(renderer);
	}
	{
		QueryPool::ScopedQuery query(renderer, pool, 1);
		nearer->draw(renderer);
	}
	renderer.end();
	EXPECT_EQ(0u, pool.get_result(0));
	EXPECT_NE(0u, pool.get_result(1));
}
