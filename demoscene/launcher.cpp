#include "demoscene/launcher.h"
#include <cstdlib>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/io/console.h"
#include "core/io/file.h"
#include "core/time_utils.h"
#include "datafile/collection_item_type.h"
#include "demoscene/demo.h"
#include "demoscene/developer_ui.h"
#include "demoscene/film_grain.h"
#include "demoscene/launch_screen.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/render/renderer.h"
#include "gl/sequence/postprocessor.h"

namespace Qor {
namespace DemoScene {

namespace {

using GL::glBindFramebuffer;

const unsigned key_enter = 10;
const unsigned key_escape = 27;

const Graphics::WindowOptions& start_window_options(const LauncherOptions& options)
{
	const Graphics::WindowOptions& wo = (options.start_mode==1 ? options.fullscreen_options : options.windowed_options);
	// X refuses a window without area with an asynchronous error; say so plainly instead.
	if(!wo.width || !wo.height)
		throw std::invalid_argument("LauncherBase::LauncherBase: window size 0");
	return wo;
}

const char run_demo_hint[] = "Start the demo with run-demo.sh, which runs it on a private X server when there is no display.";

// The display's own error names only the X call; a demo started from a terminal without X
// deserves to hear why and what to do.  The command line is still checked first, so --help and
// usage errors come out as they would with a display.
Graphics::Display open_display(int argc, char** argv)
{
	try
	{
		return Graphics::Display(std::string());
	}
	catch(const std::runtime_error& e)
	{
		if(std::string(e.what())!="XOpenDisplay")
			throw;
	}

	LauncherOptions::check_command_line(argc, argv);
	const char* name = std::getenv("DISPLAY");
	const std::string what = "No X display could be opened: DISPLAY is ";
	if(!name)
		throw usage_error(what+"not set.", run_demo_hint);
	if(!*name)
		throw usage_error(what+"empty.", run_demo_hint);
	throw usage_error(what+"\""+name+"\" and that display cannot be reached.",
		"Check that its X server runs and accepts you, or unset DISPLAY and start the demo with run-demo.sh.");
}

} // namespace

LauncherBase::LauncherBase(int argc, char** argv):
	display(open_display(argc, argv)),
	options(display, argc, argv),
	window(display, start_window_options(options)),
	gl_device(window),
	view(window),
	keyboard(window)
{
	check_window_size(options.windowed_options);
	check_window_size(options.fullscreen_options);

	// Frames back to back run the timeline faster or slower than the music: it would be heard cut
	// off or stretched out of step, which nobody takes for the soundtrack.
	if(!options.no_music && options.fps && options.no_vsync)
	{
		IO::Console::instance(2).write("Playing no music: with --fps and --no-vsync the picture does not run in real time\n");
		options.no_music = true;
	}
	if(!options.no_music)
	{
		audio_device = std::make_unique<AL::Device>();
		audio_context = std::make_unique<AL::Context>(*audio_device);
	}

	window.signal_close.connect([this]{ exit(0); });
	keyboard.signal_button_press.connect([this](unsigned key){ key_press(key); return false; });

	register_postprocessors();
}

LauncherBase::~LauncherBase()
{
	release_capture();
	demo.reset();
	developer_ui.reset();
	launch_screen.reset();
	// Its GL objects must go while the context still exists.
	Resources::release_global();
}

void LauncherBase::check_window_size(const Graphics::WindowOptions& wo) const
{
	// A size the device cannot give a framebuffer would fail deep inside the render targets.
	std::uint32_t limit = gl_device.get_info().limits.max_texture_size;
	if(!wo.width || !wo.height || wo.width>limit || wo.height>limit)
		throw std::invalid_argument("LauncherBase::LauncherBase: window size outside 1 to "+std::to_string(limit));
}

void LauncherBase::register_postprocessors()
{
	// A second launcher in one process finds the keywords taken: key_error "film_grain".
	GL::PostProcessor::Template::Registry& registry = GL::PostProcessor::Template::get_registry();
	registry.add_type<FilmGrain::Template>("film_grain");
	registry.add_type<Vignette::Template>("vignette");
}

void LauncherBase::start()
{
	window.show();
	if(options.start_mode<0)
	{
		launch_screen = std::make_unique<LaunchScreen>(view, get_resources());
		deadline = Time::now()+Time::TimeDelta(5000000);
	}
	else
		start_demo(options.start_mode==1);
}

void LauncherBase::tick()
{
	if(demo)
		tick_demo();
	else if(launch_screen)
		tick_launch();
}

void LauncherBase::tick_launch()
{
	std::int64_t left = (deadline-Time::now()).raw();
	if(left>0)
		launch_screen->set_countdown(static_cast<int>((left+999999)/1000000));
	else
		start_demo(true);

	display.tick();
	// ESC may have ended the run; the screen still draws this frame.
	if(launch_screen)
		launch_screen->render();

	if(demo)
		launch_screen.reset();
}

void LauncherBase::tick_demo()
{
	Time::TimeStamp now = Time::now();
	if(deadline.raw()>0)
	{
		if(now<deadline)
			return;
		deadline = Time::TimeStamp();
	}

	if(!options.no_vsync && now<demo->get_next_frame())
		return;

	display.tick();
	demo->tick();
	if(developer_ui)
		developer_ui->set_beat(demo->get_sequencer().get_current_beat());
	if(capture_output && capture_count++%capture_stride==0)
	{
		// Read back before the swap: the front buffer is not readable after it.
		if(!capture_renderer)
			capture_renderer = std::make_unique<GL::Renderer>();
		view.View::render(*capture_renderer);
		capture_frame();
		gl_device.get_context().swap_buffers();
	}
	else
		view.render();
}

void LauncherBase::start_demo(bool fullscreen)
{
	if(fullscreen)
	{
		window.reconfigure(options.fullscreen_options);
		window.show_cursor(false);
		deadline = Time::now()+Time::TimeDelta(1000000);
	}
	else
		deadline = Time::TimeStamp();

	demo.reset();
	developer_ui.reset();
	if(options.show_developer_ui)
		developer_ui = std::make_unique<DeveloperUI>(view, get_resources());
	demo = create_demo(developer_ui ? developer_ui->get_view() : view);
	if(!options.no_music)
		demo->enable_music();
	if(options.fps)
		demo->set_fixed_fps(options.fps);
	if(options.start_time.raw())
		demo->seek(options.start_time);
	demo->signal_finished.connect([this]{ exit(0); });

	if(!options.capture_file.empty())
	{
		release_capture();
		if(options.capture_file=="-")
			capture_output = &IO::Console::instance(1);
		else
			capture_output = new IO::File(options.capture_file, IO::WRITE);
		const Graphics::WindowOptions& wo = window.get_options();
		capture_frame_size = 3*wo.width*wo.height;
		capture_buffer = std::make_unique<std::uint8_t[]>(capture_frame_size);
	}
}

void LauncherBase::key_press(unsigned key)
{
	if(key==key_enter)
	{
		if(!demo)
			start_demo(false);
	}
	else if(key==key_escape)
		exit(0);
}

void LauncherBase::release_demo()
{
	demo.reset();
	developer_ui.reset();
	launch_screen.reset();
}

void LauncherBase::set_capture(const std::string& file, unsigned stride)
{
	options.capture_file = file;
	capture_stride = stride ? stride : 1;
}

void LauncherBase::capture_frame()
{
	const Graphics::WindowOptions& wo = window.get_options();
	unsigned width = wo.width;
	unsigned height = wo.height;
	if(3ULL*width*height!=capture_frame_size)
		return;

	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	// GL rows run bottom up; the captured frame starts with the top row.
	std::size_t row = 3*static_cast<std::size_t>(width);
	for(unsigned y=0; y<height; ++y)
		glReadPixels(0, static_cast<GLint>(height-1-y), static_cast<GLsizei>(width), 1, GL_RGB, GL_UNSIGNED_BYTE,
			capture_buffer.get()+y*row);
	capture_output->write(reinterpret_cast<const char*>(capture_buffer.get()), capture_frame_size);
}

void LauncherBase::release_capture()
{
	capture_buffer.reset();
	if(capture_output!=&IO::Console::instance(1))
		delete capture_output;
	capture_output = nullptr;
}

} // namespace DemoScene
} // namespace Qor
