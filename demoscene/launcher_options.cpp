/*
 * Turns the command line and the desktop mode into the launcher's start settings. parse does the
 * part that needs no display and returns the size texts unread; the public constructor then
 * converts them or falls back on the desktop's size. check_command_line runs parse alone on a
 * temporary object, so it reports usage errors but not a malformed size.
 */
#include "demoscene/launcher_options.h"
#include <cmath>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/get_opt.h"
#include "core/lexical_cast.h"
#include "core/regex.h"
#include "graphics/display.h"
#include "graphics/video_mode.h"

namespace Qor {
namespace DemoScene {

namespace {

// A rate whose frame step leaves 1 us ... 3600 s would run time backwards, into NaN, or let the
// clock stand still.
bool valid_fps(float fps)
{
	if(fps==0.0f)
		return true;
	if(!std::isfinite(fps) || fps<0.0f)
		return false;
	// The step is in microseconds: 60 fps gives about 16667 and passes, 2000000 fps gives 0.5 and
	// fails. A rate of 0 was accepted above because it means the wall clock, not a step.
	double step = 1000000.0/fps;
	return step>=1.0 && step<=3600000000.0;
}

} // namespace

LauncherOptions::LauncherOptions(Graphics::Display& display, int argc, char** argv)
{
	// Comes before the desktop mode is read, so a wrong command line is reported first.
	SizeTexts sizes = parse(argc, argv);

	const Graphics::VideoMode& desktop = display.get_desktop_mode();

	// An explicit size wins. The larger default needs a desktop bigger in both directions: one of
	// exactly 1920x1080 gets a 1280x720 window.
	if(!sizes.windowed.empty())
		parse_size(sizes.windowed, windowed_options);
	else if(desktop.width>1920 && desktop.height>1080)
	{
		windowed_options.width = 1920;
		windowed_options.height = 1080;
	}
	else
	{
		windowed_options.width = 1280;
		windowed_options.height = 720;
	}

	if(!sizes.fullscreen.empty())
		parse_size(sizes.fullscreen, fullscreen_options);
	else
	{
		fullscreen_options.width = desktop.width;
		fullscreen_options.height = desktop.height;
	}

	fullscreen_options.fullscreen = true;
	fullscreen_options.fullscreen_monitor = desktop.monitor;
	fullscreen_options.fullscreen_exclusive = false;
}

void LauncherOptions::check_command_line(int argc, char** argv)
{
	LauncherOptions().parse(argc, argv);
}

LauncherOptions::SizeTexts LauncherOptions::parse(int argc, char** argv)
{
	SizeTexts sizes;
	unsigned fullscreen_count = 0;
	unsigned windowed_count = 0;

	GetOpt getopt;
	getopt.add_option('f', "fullscreen", sizes.fullscreen, GetOpt::OPTIONAL_ARGUMENT)
		.set_help("Start in fullscreen mode", "SIZE").set_counter(fullscreen_count);
	getopt.add_option('w', "windowed", sizes.windowed, GetOpt::OPTIONAL_ARGUMENT)
		.set_help("Start in windowed mode without delay", "SIZE").set_counter(windowed_count);
	getopt.add_option(0, "no-music", no_music, GetOpt::NO_ARGUMENT).set_help("Disable music playback");
	getopt.add_option(0, "fps", fps, GetOpt::REQUIRED_ARGUMENT).set_help("Run at NUM fps", "NUM");
	getopt.add_option(0, "no-vsync", no_vsync, GetOpt::NO_ARGUMENT).set_help("Disable vertical sync");
	getopt(static_cast<unsigned>(argc>0 ? argc : 0), argv);

	if(!valid_fps(fps))
	{
		std::string command = (argc>0 && argv[0] ? argv[0] : "");
		throw usage_error("Invalid argument for --fps (frame step outside 1 us to 3600 s)",
			"Usage: "+getopt.get_usage(command, false));
	}

	// The counters decide the mode, not the texts, because SIZE is optional for both options. With
	// neither given, start_mode keeps its -1.
	if(fullscreen_count)
	{
		if(windowed_count)
			throw usage_error("--fullscreen and --windowed are exclusive");
		start_mode = 1;
	}
	else if(windowed_count)
		start_mode = 0;

	return sizes;
}

void LauncherOptions::parse_size(const std::string& text, Graphics::WindowOptions& options)
{
	// The anchors reject signs, spaces and trailing text. "0x0" does match; LauncherBase turns
	// away a size of 0.
	static const Regex size_re("^([0-9]+)x([0-9]+)$");
	RegMatch match = size_re.match(text);
	if(!match)
		throw std::invalid_argument("Options::parse_size");
	options.width = lexical_cast<unsigned>(match.group(1).str);
	options.height = lexical_cast<unsigned>(match.group(2).str);
}

} // namespace DemoScene
} // namespace Qor
