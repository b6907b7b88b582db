#ifndef QOR_GRAPHICS_DETAIL_DISPLAY_PRIVATE_H
#define QOR_GRAPHICS_DETAIL_DISPLAY_PRIVATE_H

#include <map>
#include <string>
#include <vector>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "graphics/display.h"

namespace Qor {
namespace Graphics {

struct Display::Private
{
	::Window root_window = 0;
	std::vector<RROutput> outputs;
	std::vector<RRMode> modes;
	::Display *display = nullptr;
	std::map<::Window, Graphics::Window *> windows;

	/** Takes the stored X error without throwing it.  Returns false when
	none was stored.  A failure of the error handler itself (out of memory
	while it built the message) is rethrown here, after the X call. */
	static bool take_error(std::string &message);
};

} // namespace Graphics
} // namespace Qor

#endif
