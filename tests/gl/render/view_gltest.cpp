// Views on Mesa: offscreen targets read back, and a window view that follows its window and presents.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/camera.h"
#include "gl/render/offscreen_view.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/render/window_view.h"
#include "gl/resources/resources.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/gl/render/render_fixture.h"
#include "tests/graphics/x_test_support.h"

using namespace Qor::GL;
using QorTest::Rgba;

namespace {

// Clears to black and draws a quad of one colour over part of the target.
class ColorQuad: public Renderable
{
public:
	std::unique_ptr<QorTest::GlslProgram> program;
	std::unique_ptr<Mesh> quad;
	unsigned setups = 0;
	unsigned finishes = 0;

	ColorQuad(float r, float g, float b, float x0, float y0, float x1, float y1):
		program(QorTest::make_color_program(r, g, b)),
		quad(QorTest::make_rect(x0, y0, x1, y1))
	{ }

	void setup_frame(Renderer&) override { ++setups; }
	void finish_frame() override { ++finishes; }

	void render(Renderer& renderer, Tag) override
	{
		renderer.push_state();
		std::vector<ClearValue> values(renderer.get_framebuffer()->get_format().size(), ClearValue(Color(0, 0, 0, 1)));
		renderer.clear(values.data());
		renderer.set_shader_program(program.get());
		quad->draw(renderer);
		renderer.pop_state();
	}
};

// A picture of what the X server shows at a point, as ImageMagick reads it from the root window.
Rgba screen_pixel(int x, int y)
{
	std::string cmd = "import -window root -crop 1x1+"+std::to_string(x)+"+"+std::to_string(y)+" -depth 8 rgb:-";
	FILE* pipe = popen(cmd.c_str(), "r");
	unsigned char p[3] = { };
	std::size_t n = (pipe ? std::fread(p, 1, 3, pipe) : 0);
	if(pipe)
		pclose(pipe);
	if(n!=3)
		return { -1, -1, -1, -1 };
	return { p[0], p[1], p[2], 255 };
}

} // namespace

using ViewTest = QorTest::RenderTest;

TEST_F(ViewTest, OffscreenViewRendersItsContentIntoItsTarget)
{
	OffscreenView view(256, 256, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT));
	EXPECT_EQ(256u, view.get_width());
	EXPECT_EQ(256u, view.get_height());
	ColorQuad content(0.2f, 0.4f, 0.6f, -1, -1, 1, 1);
	view.set_content(&content);
	Camera camera;
	view.set_camera(&camera);
	EXPECT_EQ(1.0f, camera.get_aspect_ratio());
	view.set_camera(nullptr);
	EXPECT_EQ(1.0f, camera.get_aspect_ratio());

	view.render();
	EXPECT_EQ(1u, content.setups);
	EXPECT_EQ(1u, content.finishes);
	const Rgba expected{ 51, 102, 153, 255 };
	std::vector<Rgba> pixels = QorTest::read_texture(view.get_render_target().get_target_texture(0));
	ASSERT_EQ(256u*256u, pixels.size());
	std::size_t wrong = 0;
	for(const Rgba& p: pixels)
		wrong += (p!=expected);
	EXPECT_EQ(0u, wrong);

	// Inside another frame the view draws into its own target and leaves the frame open.
	renderer.begin();
	view.render(renderer);
	EXPECT_TRUE(renderer.is_begun());
	EXPECT_EQ(2u, content.setups);
	renderer.end();

	// Without content a frame is only begun and ended, and the target keeps what it held.
	Renderer bare;
	view.set_content(nullptr);
	view.render(bare);
	EXPECT_EQ(1u, bare.get_frame());
	EXPECT_FALSE(bare.is_begun());
	pixels = QorTest::read_texture(view.get_render_target().get_target_texture(0));
	wrong = 0;
	for(const Rgba& p: pixels)
		wrong += (p!=expected);
	EXPECT_EQ(0u, wrong);
}

TEST(WindowView, FollowsTheWindowAndPresents)
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 1280, 720);
	window.show();
	Device device(window);
	Resources resources(true);
	QorTest::settle(display);

	WindowView view(window);
	EXPECT_EQ(1280u, view.get_target().get_width());
	Camera camera;
	view.set_camera(&camera);
	EXPECT_FLOAT_EQ(1.7777778f, camera.get_aspect_ratio());

	QorTest::RawConnection raw;
	XResizeWindow(raw, QorTest::x_window(window), 800, 600);
	XSync(raw, False);
	QorTest::settle(display);
	EXPECT_EQ(800u, view.get_width());
	EXPECT_EQ(800u, view.get_target().get_width());
	EXPECT_EQ(600u, view.get_target().get_height());
	EXPECT_FLOAT_EQ(1.3333334f, camera.get_aspect_ratio());

	// A minimised window keeps the camera's shape.
	view.window_resized(800, 0);
	EXPECT_EQ(0u, view.get_target().get_height());
	EXPECT_FLOAT_EQ(1.3333334f, camera.get_aspect_ratio());
	view.window_resized(800, 600);

	// The left half of the window is drawn in one colour; the screen shows it after the swap.
	ColorQuad content(0, 1, 0, -1, -1, 0, 1);
	view.set_content(&content);
	view.render();
	XSync(QorTest::x_connection(display), False);
	int x = 0;
	int y = 0;
	::Window child;
	XTranslateCoordinates(QorTest::x_connection(display), QorTest::x_window(window),
		DefaultRootWindow(QorTest::x_connection(display)), 0, 0, &x, &y, &child);
	EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), screen_pixel(x+100, y+300));
	EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), screen_pixel(x+700, y+300));
}
