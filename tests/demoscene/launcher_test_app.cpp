// A demo application for the launcher tests.  It reports on standard output, one line each with
// the wall clock in microseconds: "countdown N" when the launch screen shows a new number,
// "demo F WxH" when the demo is created (F 1 for full screen), and "frame B" for every demo frame
// at timeline beat B.  Its timeline lasts QOR_TEST_BEATS beats (default 2).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "core/time_utils.h"
#include "demoscene/action.h"
#include "demoscene/demo.h"
#include "demoscene/launch_screen.h"
#include "demoscene/launcher.h"
#include "demoscene/resources.h"

using namespace Qor;
using namespace Qor::DemoScene;

namespace {

void report(const char* fmt, double value, unsigned a = 0, unsigned b = 0, unsigned c = 0)
{
	std::printf("%lld ", static_cast<long long>(Time::now().raw()));
	std::printf(fmt, value, a, b, c);
	std::printf("\n");
	std::fflush(stdout);
}

// Keeps the timeline running for its window.
class Hold: public Action
{
public:
	void validate() const override { }
};

class LogDemo: public Demo
{
private:
	Hold hold;

public:
	LogDemo(GL::View& view, DataFile::Collection& resources):
		Demo(view, resources)
	{
		const char* beats = std::getenv("QOR_TEST_BEATS");
		get_sequencer().add_action(hold, 0.0f, beats ? static_cast<float>(std::atof(beats)) : 2.0f);
	}

	void tick() override
	{
		Demo::tick();
		report("frame %.6f", get_sequencer().get_current_beat());
	}
};

class LauncherTestApp: public Launcher<LauncherTestApp>
{
private:
	Resources resources;
	int shown = -1;

public:
	LauncherTestApp(int argc, char** argv):
		Launcher<LauncherTestApp>(argc, argv),
		resources("launcher_test.qdp")
	{
		resources.set_ui_text_resources("ui.font", "ui.tech");
	}

	Resources& get_resources() override { return resources; }

	std::unique_ptr<Demo> create_demo(GL::View& view) override
	{
		const Graphics::WindowOptions& wo = get_window().get_options();
		report("demo %.0f %ux%u", wo.fullscreen, wo.width, wo.height);
		return std::make_unique<LogDemo>(view, resources);
	}

	void tick() override
	{
		Launcher<LauncherTestApp>::tick();
		if(LaunchScreen* screen = get_launch_screen())
			if(screen->get_countdown()!=shown)
			{
				shown = screen->get_countdown();
				report("countdown %.0f", shown);
			}
	}
};

} // namespace

int main(int argc, char** argv)
{
	return Application::run(argc, argv);
}
