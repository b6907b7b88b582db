// The developer UI over a window view: its counter, its layout, and the demo's
// image reaching the window under the counter.
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/fs/dir.h"
#include "demoscene/developer_ui.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/renderer.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/demoscene/scratch_dir.h"

using Qor::DemoScene::DeveloperUI;
using Qor::DemoScene::Resources;
using Qor::GL::glBindFramebuffer;

namespace {

/// Stands in for a demo's content: a flat green picture.
class Green: public Qor::GL::Renderable
{
public:
	void render(Qor::GL::Renderer& renderer, Qor::GL::Tag) override
	{
		Qor::GL::ClearValue values[2] = { Qor::GL::Color(0, 1, 0, 1), Qor::GL::ClearValue(1.0f) };
		renderer.clear(values);
	}
};

// Returns the back buffer of the window's default framebuffer as three bytes per pixel, bottom row
// first, so pixel (x, y) starts at 3*(y*width+x). It has to run before a buffer swap, after which
// OpenGL no longer defines what the back buffer holds.
std::vector<unsigned char> read_window(unsigned width, unsigned height)
{
	std::vector<unsigned char> pixels(3*width*height);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

class DeveloperUITest: public testing::Test
{
protected:
	QorTest::ScratchDir dir;
	// Captured when the fixture is constructed, before SetUp() changes directory, so TearDown()
	// can leave the scratch directory before `dir` is destroyed.
	Qor::FS::Path old_cwd = Qor::FS::getcwd();

	void SetUp() override
	{
		// If the script fails, the assertion returns from SetUp() before the directory change and
		// the test body is skipped; TearDown() still runs, and changing to the old directory is
		// then harmless.
		ASSERT_EQ(std::system(("python3 " QOR_LAUNCHER_DATA_SCRIPT " "+dir.path()).c_str()), 0);
		Qor::FS::chdir(dir.path());
	}

	void TearDown() override { Qor::FS::chdir(old_cwd); }
};

} // namespace

TEST_F(DeveloperUITest, CounterLayoutAndImage)
{
	const unsigned width = 1920;
	const unsigned height = 1080;
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, width, height);
	Qor::GL::Device device(window);
	Qor::GL::WindowView view(window);
	window.show();
	Resources resources("none.qdp");
	resources.set_ui_text_resources("ui.font", "ui.tech");
	{
		// The inner scope destroys the UI while the view is still alive, which lets the last two
		// checks see that its content and camera were cleared.
		DeveloperUI ui(view, resources);
		EXPECT_EQ(&ui, view.get_content());
		EXPECT_EQ(&ui.get_camera(), view.get_camera());

		struct Row { float beat; const char* text; };
		// The beat is cut towards zero and then split by four into quotient and remainder: 9.7
		// becomes 9, shown as "2 / 1", and -1.5 becomes -1, shown as "0 / -1".
		for(const Row& r: { Row{ 0, "0 / 0" }, Row{ 3.99f, "0 / 3" }, Row{ 4, "1 / 0" }, Row{ -1.5f, "0 / -1" },
			Row{ 9.7f, "2 / 1" } })
		{
			ui.set_beat(r.beat);
			EXPECT_EQ(r.text, ui.get_text_content()) << r.beat;
		}

		// The camera maps the window's pixels one to one, (0, 0) at the bottom left.
		const Qor::GL::Camera& camera = ui.get_camera();
		EXPECT_EQ(1080.0f, camera.get_orthographic_height());
		EXPECT_FLOAT_EQ(1920.0f/1080.0f, camera.get_aspect_ratio());
		EXPECT_EQ(960.0f, camera.get_position().x);
		EXPECT_EQ(540.0f, camera.get_position().y);
		// Elements 12 and 13 of the column-major matrix are the translation, 30 pixels below the
		// top edge of 1080, and element 0 is the horizontal scale.
		const Qor::GL::Matrix& tm = ui.get_text().get_matrix();
		EXPECT_EQ(10.0f, tm[12]);
		EXPECT_EQ(1050.0f, tm[13]);
		EXPECT_EQ(20.0f, tm[0]);

		Green demo_content;
		ui.get_view().set_content(&demo_content);
		EXPECT_EQ(width, ui.get_view().get_width());
		EXPECT_EQ(height, ui.get_view().get_height());
		ui.set_beat(9.7f);
		Qor::GL::Renderer renderer;
		// The qualified call picks View's own render(), and the image is read from the back buffer
		// straight afterwards.
		view.View::render(renderer);
		std::vector<unsigned char> pixels = read_window(width, height);
		auto at = [&](unsigned x, unsigned y){ return &pixels[3*(y*width+x)]; };
		// The demo's green fills the window, corners included.
		for(auto xy: { std::make_pair(0u, 0u), std::make_pair(width-1, height-1), std::make_pair(960u, 540u) })
		{
			const unsigned char* p = at(xy.first, xy.second);
			EXPECT_EQ(0, p[0]);
			EXPECT_EQ(255, p[1]);
			EXPECT_EQ(0, p[2]);
		}
		// The counter is drawn over it, in the band above its baseline at 1050.
		unsigned text_pixels = 0;
		// The demo's picture has no red, so a red value above 128 can only come from the counter.
		for(unsigned y=1048; y<height; ++y)
			for(unsigned x=0; x<200; ++x)
				text_pixels += (at(x, y)[0]>128);
		EXPECT_GT(text_pixels, 20u);
		// The text starts at x = 10, so the first eight columns must stay free of it.
		unsigned left_of_text = 0;
		for(unsigned y=1048; y<height; ++y)
			for(unsigned x=0; x<8; ++x)
				left_of_text += (at(x, y)[0]>128);
		EXPECT_EQ(0u, left_of_text);

		// A later change of the window leaves the demo's view as it was.
		Qor::Graphics::WindowOptions smaller = window.get_options();
		smaller.width = 640;
		smaller.height = 360;
		window.reconfigure(smaller);
		display.tick();
		EXPECT_EQ(width, ui.get_view().get_width());
		EXPECT_EQ(height, ui.get_view().get_height());
		// `demo_content` is declared after `ui` and so destroyed first; detaching it keeps the
		// view from holding a pointer to a dead object.
		ui.get_view().set_content(nullptr);
	}
	EXPECT_EQ(nullptr, view.get_content());
	EXPECT_EQ(nullptr, view.get_camera());
}
