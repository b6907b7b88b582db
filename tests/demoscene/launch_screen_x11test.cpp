// The launch screen drawn into windows of two sizes and read back before the swap.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/fs/dir.h"
#include "demoscene/launch_screen.h"
#include "demoscene/resources.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/render/renderer.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "tests/demoscene/scratch_dir.h"

using Qor::DemoScene::LaunchScreen;
using Qor::DemoScene::Resources;
using Qor::GL::glBindFramebuffer;

namespace {

// Rows of the window that hold a lit pixel, from the top.
std::vector<unsigned> lit_rows(unsigned width, unsigned height)
{
	std::vector<unsigned char> pixels(3*width*height);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	std::vector<unsigned> rows;
	for(unsigned row=0; row<height; ++row)
	{
		unsigned y = height-1-row;
		for(unsigned x=0; x<width; ++x)
			if(pixels[3*(y*width+x)]>128)
			{
				rows.push_back(row);
				break;
			}
	}
	return rows;
}

struct Screen
{
	unsigned top = 0;
	unsigned bottom = 0;
	unsigned centre_row_lit = 0;
};

class LaunchScreenTest: public testing::Test
{
protected:
	QorTest::ScratchDir dir;
	Qor::FS::Path old_cwd = Qor::FS::getcwd();

	void SetUp() override
	{
		ASSERT_EQ(std::system(("python3 " QOR_LAUNCHER_DATA_SCRIPT " "+dir.path()).c_str()), 0);
		Qor::FS::chdir(dir.path());
	}

	void TearDown() override { Qor::FS::chdir(old_cwd); }
};

} // namespace

TEST_F(LaunchScreenTest, KeepsProportionToWindowHeight)
{
	Qor::Graphics::Display display;
	struct Size { unsigned w, h; };
	std::vector<std::pair<unsigned, unsigned>> spans;
	for(Size s: { Size{ 1920, 1080 }, Size{ 1280, 720 } })
	{
		Qor::Graphics::Window window(display, s.w, s.h);
		Qor::GL::Device device(window);
		Qor::GL::WindowView view(window);
		window.show();
		std::vector<unsigned> last_rows;
		{
			Resources resources("none.qdp");
			resources.set_ui_text_resources("ui.font", "ui.tech");
			LaunchScreen screen(view, resources);
			EXPECT_EQ(screen.get_countdown(), 0);
			screen.set_countdown(5);
			EXPECT_EQ(screen.get_countdown(), 5);

			Qor::GL::Renderer renderer;
			view.View::render(renderer);
			std::vector<unsigned> rows = lit_rows(s.w, s.h);
			ASSERT_FALSE(rows.empty());
			spans.emplace_back(rows.front(), rows.back());
			// Three lines, each a band of rows: two gaps between them.
			unsigned gaps = 0;
			for(std::size_t i=1; i<rows.size(); ++i)
				gaps += (rows[i]!=rows[i-1]+1);
			EXPECT_EQ(gaps, 2U);
			last_rows = rows;
		}
		// The screen took itself out of the view.
		EXPECT_EQ(view.get_content(), nullptr);
		EXPECT_EQ(view.get_camera(), nullptr);
		Qor::GL::Renderer renderer;
		// A view without content draws nothing: the last picture stays.
		view.View::render(renderer);
		EXPECT_EQ(lit_rows(s.w, s.h), last_rows);
	}
	ASSERT_EQ(spans.size(), 2U);
	// 1080 units span the window's height; a line is 0.7*48 units, baselines 57.6 units apart.
	double big = spans[0].second-spans[0].first;
	double small = spans[1].second-spans[1].first;
	EXPECT_NEAR(big, (2*57.6+0.7*48), 2.0);
	EXPECT_NEAR(small/big, 2.0/3.0, 0.01);
	// The middle baseline goes through the centre of the window.
	EXPECT_NEAR(spans[0].first, 540-57.6-0.7*48, 2.0);
}

TEST_F(LaunchScreenTest, NeedsUiResources)
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 64, 64);
	Qor::GL::Device device(window);
	Qor::GL::WindowView view(window);
	Resources resources("none.qdp");
	try
	{
		LaunchScreen screen(view, resources);
		FAIL() << "accepted";
	}
	catch(const std::runtime_error& e)
	{
		EXPECT_STREQ(e.what(), "no ui font");
	}
	EXPECT_EQ(view.get_content(), nullptr);
}
