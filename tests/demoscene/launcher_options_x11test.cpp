/*
 * Feeds command lines to the launcher's option parser and checks the resulting options or the
 * exception that refuses them. Each test builds a real argument vector through parse(), with a
 * fixture that supplies a display and its desktop mode. The expected defaults depend on that
 * desktop mode, so the tables combine fixed sizes with ones worked out from the screen the test
 * runs on.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "demoscene/launcher_options.h"
#include "graphics/display.h"
#include "graphics/video_mode.h"

using Qor::DemoScene::LauncherOptions;

namespace {

// The words are taken by value because the parser wants writable char pointers, which must stay
// valid until it returns. The program name goes in before the pointers are collected: inserting
// later could move the strings and leave argv dangling. The closing null is not counted in argc,
// as for main().
LauncherOptions parse(Qor::Graphics::Display& display, std::vector<std::string> words)
{
	words.insert(words.begin(), "demo");
	std::vector<char*> argv;
	for(std::string& w: words)
		argv.push_back(&w[0]);
	argv.push_back(nullptr);
	return LauncherOptions(display, static_cast<int>(words.size()), argv.data());
}

class LauncherOptionsTest: public testing::Test
{
protected:
	Qor::Graphics::Display display;
	// Initialised from display, so it must be declared after it.
	const Qor::Graphics::VideoMode& desktop = display.get_desktop_mode();
};

} // namespace

// Run once per screen size of the test server (see CMakeLists.txt).
TEST_F(LauncherOptionsTest, DefaultsFollowDesktop)
{
	struct Row { unsigned dw, dh, ww, wh; };
	const Row rows[] = {
		{ 1920, 1080, 1280, 720 },
		{ 2560, 1440, 1920, 1080 },
		// Not taller than 1080, so the smaller window.
		{ 2560, 1080, 1280, 720 },
	};
	// A screen size without a row fails the test by name instead of passing unchecked.
	const Row* row = nullptr;
	for(const Row& r: rows)
		if(r.dw==desktop.width && r.dh==desktop.height)
			row = &r;
	ASSERT_NE(row, nullptr) << desktop.width << "x" << desktop.height;

	LauncherOptions o = parse(display, {});
	EXPECT_EQ(o.start_mode, -1);
	EXPECT_EQ(o.windowed_options.width, row->ww);
	EXPECT_EQ(o.windowed_options.height, row->wh);
	EXPECT_FALSE(o.windowed_options.fullscreen);
	EXPECT_EQ(o.fullscreen_options.width, desktop.width);
	EXPECT_EQ(o.fullscreen_options.height, desktop.height);
	EXPECT_TRUE(o.fullscreen_options.fullscreen);
	EXPECT_FALSE(o.fullscreen_options.fullscreen_exclusive);
	EXPECT_EQ(o.fullscreen_options.fullscreen_monitor, desktop.monitor);
	EXPECT_EQ(o.fps, 0.0f);
	EXPECT_FALSE(o.no_music);
	EXPECT_FALSE(o.no_vsync);
	EXPECT_TRUE(o.capture_file.empty());
	EXPECT_EQ(o.start_time.raw(), 0);
	EXPECT_FALSE(o.show_developer_ui);
}

TEST_F(LauncherOptionsTest, Accepted)
{
	const unsigned dw = desktop.width;
	const unsigned dh = desktop.height;
	struct Row
	{
		std::vector<std::string> words;
		int mode;
		unsigned fw, fh;
		unsigned ww, wh;
		float fps;
		bool no_music, no_vsync;
	};
	// Both limits are strict and both must be exceeded: 2560x1440 gives 1920x1080, but 2560x1080
	// stays at 1280x720 because 1080 is not above 1080.
	const unsigned dflw = (dw>1920 && dh>1080 ? 1920 : 1280);
	const unsigned dflh = (dw>1920 && dh>1080 ? 1080 : 720);
	// A size given for one mode leaves the other mode's size at its default, and of two sizes for
	// the same mode the later one wins. A size of 0x0 passes the parser; it is the launcher that
	// turns it down when run. The highest rate listed, 1000000, makes a frame last one
	// microsecond.
	const Row rows[] = {
		{ { "--fullscreen" }, 1, dw, dh, dflw, dflh, 0, false, false },
		// A separate word is a positional argument, not the size.
		{ { "--fullscreen", "1280x720" }, 1, dw, dh, dflw, dflh, 0, false, false },
		{ { "--fullscreen=1280x720" }, 1, 1280, 720, dflw, dflh, 0, false, false },
		{ { "-f1280x720" }, 1, 1280, 720, dflw, dflh, 0, false, false },
		{ { "-f640x480", "--fullscreen=800x600" }, 1, 800, 600, dflw, dflh, 0, false, false },
		{ { "--windowed=800x600" }, 0, dw, dh, 800, 600, 0, false, false },
		{ { "-w" }, 0, dw, dh, dflw, dflh, 0, false, false },
		{ { "--windowed=0x0" }, 0, dw, dh, 0, 0, 0, false, false },
		{ { "--fps", "25", "--no-vsync" }, -1, dw, dh, dflw, dflh, 25, false, true },
		{ { "--fps=0.5", "--no-music" }, -1, dw, dh, dflw, dflh, 0.5f, true, false },
		{ { "--fps", "0" }, -1, dw, dh, dflw, dflh, 0, false, false },
		{ { "--fps=1000000" }, -1, dw, dh, dflw, dflh, 1000000, false, false },
	};
	for(const Row& r: rows)
	{
		std::string text;
		for(const std::string& w: r.words)
			text += w+" ";
		SCOPED_TRACE(text);
		LauncherOptions o = parse(display, r.words);
		EXPECT_EQ(o.start_mode, r.mode);
		EXPECT_EQ(o.fullscreen_options.width, r.fw);
		EXPECT_EQ(o.fullscreen_options.height, r.fh);
		EXPECT_TRUE(o.fullscreen_options.fullscreen);
		EXPECT_EQ(o.windowed_options.width, r.ww);
		EXPECT_EQ(o.windowed_options.height, r.wh);
		EXPECT_EQ(o.fps, r.fps);
		EXPECT_EQ(o.no_music, r.no_music);
		EXPECT_EQ(o.no_vsync, r.no_vsync);
	}
}

TEST_F(LauncherOptionsTest, Refused)
{
	// Stands for the exception type expected: usage_error, std::invalid_argument or lexical_error,
	// in this order.
	enum Kind { USAGE, SIZE, NUMBER };
	struct Row
	{
		std::vector<std::string> words;
		Kind kind;
		const char* message;
	};
	// A null message means that the text is not compared. The size pattern is strict: a capital X,
	// a missing height and a leading space are all refused. 4294967296 is 2^32, one more than a
	// 32-bit unsigned number holds, so it fits the pattern but fails as a number.
	const Row rows[] = {
		{ { "-f", "-w" }, USAGE, "--fullscreen and --windowed are exclusive" },
		{ { "--fullscreen", "--windowed=800x600" }, USAGE, "--fullscreen and --windowed are exclusive" },
		{ { "--help" }, USAGE, nullptr },
		{ { "--fps", "abc" }, USAGE, "Invalid argument for --fps (" },
		{ { "--fps" }, USAGE, nullptr },
		{ { "--no-music=1" }, USAGE, nullptr },
		{ { "--bogus" }, USAGE, nullptr },
		// Time would run backwards, into NaN, stand still or follow the clock.
		{ { "--fps=-25" }, USAGE, "Invalid argument for --fps (" },
		{ { "--fps", "nan" }, USAGE, "Invalid argument for --fps (" },
		{ { "--fps", "inf" }, USAGE, "Invalid argument for --fps (" },
		{ { "--fps", "2000000" }, USAGE, "Invalid argument for --fps (" },
		{ { "--fps", "0.0001" }, USAGE, "Invalid argument for --fps (" },
		{ { "--windowed=1920X1080" }, SIZE, "Options::parse_size" },
		{ { "-f1920x" }, SIZE, "Options::parse_size" },
		{ { "--windowed= 800x600" }, SIZE, "Options::parse_size" },
		{ { "--windowed=4294967296x600" }, NUMBER, nullptr },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.words.front());
		try
		{
			parse(display, r.words);
			ADD_FAILURE() << "accepted";
		}
		catch(const Qor::usage_error& e)
		{
			EXPECT_EQ(r.kind, USAGE) << e.what();
			if(r.message)
			{
				// Only the beginning has to match, since the fps messages go on after the opening
				// parenthesis with text the table does not list.
				EXPECT_EQ(std::string(e.what()).find(r.message), 0U) << e.what();
			}
		}
		catch(const Qor::lexical_error& e)
		{
			EXPECT_EQ(r.kind, NUMBER) << e.what();
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_EQ(r.kind, SIZE);
			EXPECT_STREQ(e.what(), r.message);
		}
	}
}
