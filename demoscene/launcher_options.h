#ifndef QOR_DEMOSCENE_LAUNCHER_OPTIONS_H
#define QOR_DEMOSCENE_LAUNCHER_OPTIONS_H

#include <string>
#include "core/time_delta.h"
#include "graphics/window_options.h"

namespace Qor {
namespace Graphics {
class Display;
}

namespace DemoScene {

/**
The launcher's settings from the command line: how to start (full screen, windowed or the launch
screen), the window options of both modes, the frame rate and the switches for music and pacing.
Default window sizes follow the display's desktop mode.  Reached as LauncherBase::Options.
*/
class LauncherOptions
{
public:
	Graphics::WindowOptions windowed_options;
	Graphics::WindowOptions fullscreen_options;
	/// -1 shows the launch screen, 1 starts full screen, 0 windowed.
	int start_mode = -1;
	/// Where frames are captured; no command-line option sets it.
	std::string capture_file;
	/// 0 follows the wall clock.
	float fps = 0.0f;
	Time::TimeDelta start_time;
	bool no_music = false;
	bool no_vsync = false;
	bool show_developer_ui = false;

	/// Parses the command line; usage_error for a wrong one or --help.
	LauncherOptions(Graphics::Display& display, int argc, char** argv);

	/// Parses the command line without a display, for its usage errors and --help alone.
	static void check_command_line(int argc, char** argv);

	/// Sets the width and height from a "WIDTHxHEIGHT" text; std::invalid_argument
	/// "Options::parse_size" when it is not one.
	static void parse_size(const std::string& text, Graphics::WindowOptions& options);

private:
	struct SizeTexts
	{
		std::string fullscreen;
		std::string windowed;
	};

	LauncherOptions() = default;

	/// The part of the parsing that needs no display; returns the size texts given.
	SizeTexts parse(int argc, char** argv);
};

} // namespace DemoScene
} // namespace Qor

#endif
