// For the demo's shell checks: "demo-window find" prints the shown window's id (0 for none),
// "demo-window close" asks it to close as a window manager would.
#include <cstdio>
#include <cstring>
#include "tests/demoscene/x_window.h"

int main(int argc, char** argv)
{
	if(argc==2 && !std::strcmp(argv[1], "find"))
		std::printf("%lu\n", QorTest::find_window());
	else if(argc==2 && !std::strcmp(argv[1], "close"))
		QorTest::close_window();
	else
		return 2;
	return 0;
}
