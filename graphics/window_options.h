#ifndef QOR_GRAPHICS_WINDOW_OPTIONS_H
#define QOR_GRAPHICS_WINDOW_OPTIONS_H

namespace Qor {
namespace Graphics {

struct Monitor;

/** Placement and size of a window, windowed or full-screen. */
struct WindowOptions
{
	int x = 0;
	int y = 0;
	bool user_position = false;
	unsigned width = 640;
	unsigned height = 480;
	bool fullscreen = false;
	/** Null means the monitor of the display's desktop mode. */
	const Monitor *fullscreen_monitor = nullptr;
	/** Full screen switches every other monitor off. */
	bool fullscreen_exclusive = true;
	bool resizable = false;
};

} // namespace Graphics
} // namespace Qor

#endif
