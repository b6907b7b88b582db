/*
 * Holds the X11 state behind a window, whose handle the display and the GL context use for their
 * own requests.
 */
#ifndef QOR_GRAPHICS_DETAIL_WINDOW_PRIVATE_H
#define QOR_GRAPHICS_DETAIL_WINDOW_PRIVATE_H

#include <X11/Xlib.h>
#include "graphics/window.h"

namespace Qor {
namespace Graphics {

struct Window::Private
{
	Atom wm_delete_window = None;
	Cursor invisible_cursor = None;
	bool reparented = false;
	int frame_x = 0;
	int frame_y = 0;
	::Window window = None;
};

} // namespace Graphics
} // namespace Qor

#endif
