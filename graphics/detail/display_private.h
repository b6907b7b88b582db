#ifndef QOR_GRAPHICS_DETAIL_DISPLAY_PRIVATE_H
#define QOR_GRAPHICS_DETAIL_DISPLAY_PRIVATE_H

#include <map>
#include <set>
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
	/// Every X id of our windows and of the drawables inside them, with the window it belongs to.
	std::map<XID, ::Window> drawables;
	/// The ids of those whose window was destroyed from outside: requests on them fail.
	std::set<XID> gone;
	/// Errors on a drawable of ours that its window's destruction would explain, kept unprinted
	/// until the events show whether it was destroyed.
	std::vector<std::pair<XID, std::string>> held_errors;
	/// The first GLX error code; -1 until a GL context asks for GLX.
	int glx_error_base = -1;
	/// The next display alive, for the error handler, which is given only the connection.
	Private *next_live = nullptr;

	/// The display of an X connection of ours; null for other connections.
	static Private *find(::Display *);

	/// Enters a drawable of the window, or the window itself.
	void add_drawable(XID, ::Window);
	/// Marks the drawables of a registered window gone; other ids are ignored.
	void window_destroyed(::Window);
	/// Whether the error is one that requests on a destroyed window of ours raise.
	bool is_gone_window_error(const XErrorEvent &) const;
	/// Drops the held errors whose window was destroyed and reports the others.
	void settle_held_errors();

	/** Takes the stored X error without throwing it.  Returns false when
	none was stored.  A failure of the error handler itself (out of memory
	while it built the message) is rethrown here, after the X call. */
	static bool take_error(std::string &message);
};

} // namespace Graphics
} // namespace Qor

#endif
