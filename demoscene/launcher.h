#ifndef QOR_DEMOSCENE_LAUNCHER_H
#define QOR_DEMOSCENE_LAUNCHER_H

#include <cstdint>
#include <memory>
#include "al/context.h"
#include "al/device.h"
#include "core/registered_application.h"
#include "core/time_stamp.h"
#include "demoscene/launcher_options.h"
#include "gl/device.h"
#include "gl/render/window_view.h"
#include "graphics/display.h"
#include "graphics/window.h"
#include "input/keyboard.h"

namespace Qor {
namespace GL {
class Renderer;
}

namespace IO {
class Base;
}

namespace DemoScene {

class Demo;
class DeveloperUI;
class LaunchScreen;
class Resources;

/**
The shell around a demo: display, window, GL device, window view, keyboard and audio output, the
launch screen or an immediate start, frame pacing, and the end of the run.  An application joins
it with the application frame through Launcher<T> and adds its resources and its demo.
*/
class LauncherBase
{
public:
	using Options = LauncherOptions;

private:
	Graphics::Display display;
	Options options;
	Graphics::Window window;
	GL::Device gl_device;
	GL::WindowView view;
	Input::Keyboard keyboard;
	std::unique_ptr<AL::Device> audio_device;
	std::unique_ptr<AL::Context> audio_context;
	std::unique_ptr<LaunchScreen> launch_screen;
	Time::TimeStamp deadline;
	std::unique_ptr<DeveloperUI> developer_ui;
	std::unique_ptr<Demo> demo;
	IO::Base* capture_output = nullptr;
	std::uint32_t capture_frame_size = 0;
	std::unique_ptr<std::uint8_t[]> capture_buffer;
	std::unique_ptr<GL::Renderer> capture_renderer;
	unsigned capture_stride = 1;
	unsigned capture_count = 0;

protected:
	/// Opens everything; usage_error for a wrong command line, key_error "film_grain" when a
	/// launcher already registered its post-processors in this process.
	LauncherBase(int argc, char** argv);
	~LauncherBase();

public:
	LauncherBase(const LauncherBase&) = delete;
	LauncherBase& operator=(const LauncherBase&) = delete;

	virtual Resources& get_resources() = 0;
	virtual std::unique_ptr<Demo> create_demo(GL::View& view) = 0;
	/// Shows the window, then puts up the launch screen or starts the demo.
	virtual void start();
	virtual void tick();
	/// One demo frame, or nothing while a start delay or the fixed frame time is pending.
	virtual void tick_demo();
	virtual void exit(int code) = 0;

	const Options& get_options() const { return options; }
	Graphics::Display& get_display() { return display; }
	Graphics::Window& get_window() { return window; }
	GL::Device& get_gl_device() { return gl_device; }
	GL::WindowView& get_view() { return view; }
	Demo* get_demo() const { return demo.get(); }
	LaunchScreen* get_launch_screen() const { return launch_screen.get(); }
	DeveloperUI* get_developer_ui() const { return developer_ui.get(); }

protected:
	void tick_launch();
	void start_demo(bool fullscreen);
	/// From the next start of the demo, shows it through the developer UI.
	void set_show_developer_ui(bool s) { options.show_developer_ui = s; }
	void key_press(unsigned key);
	/// Destroys the demo and the launch screen now, for an application whose resources they
	/// point into and which destroys those first.
	void release_demo();
	/// Captures every stride-th frame of the demo into the file once the demo starts.
	void set_capture(const std::string& file, unsigned stride);

private:
	void check_window_size(const Graphics::WindowOptions&) const;
	void register_postprocessors();
	void capture_frame();
	void release_capture();
};

/**
Base of a demo's application class T: the application frame whose main loop ticks the launcher.
T adds get_resources and create_demo.
*/
template<typename T>
class Launcher: public RegisteredApplication<T>, public LauncherBase
{
protected:
	Launcher(int argc, char** argv):
		LauncherBase(argc, argv)
	{ }

public:
	int main() override
	{
		LauncherBase::start();
		return Application::main();
	}

	void tick() override { LauncherBase::tick(); }
	void exit(int code) override { Application::exit(code); }
};

} // namespace DemoScene
} // namespace Qor

#endif
