// For the demo's shell checks: "demo-window find" prints the shown window's id (0 for none),
// "demo-window close" asks it to close as a window manager would, "demo-window stall SECONDS"
// grabs the X server that long, which blocks the demo's main thread at its next round trip while
// its audio thread plays on; it prints a line once the grab holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <X11/Xlib.h>
#include "tests/demoscene/x_window.h"

namespace {

int stall(double seconds)
{
	Display* display = XOpenDisplay(nullptr);
	if(!display)
		return 1;
	XGrabServer(display);
	XSync(display, False);
	std::printf("grabbed\n");
	std::fflush(stdout);
	usleep(static_cast<useconds_t>(seconds*1e6));
	XUngrabServer(display);
	XSync(display, False);
	XCloseDisplay(display);
	return 0;
}

}

int main(int argc, char** argv)
{
	if(argc==2 && !std::strcmp(argv[1], "find"))
		std::printf("%lu\n", QorTest::find_window());
	else if(argc==2 && !std::strcmp(argv[1], "close"))
		QorTest::close_window();
	else if(argc==3 && !std::strcmp(argv[1], "stall"))
		return stall(std::atof(argv[2]));
	else
		return 2;
	return 0;
}
