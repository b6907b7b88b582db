#ifndef QOR_TESTS_GRAPHICS_X_TEST_SUPPORT_H
#define QOR_TESTS_GRAPHICS_X_TEST_SUPPORT_H

#include <stdexcept>
#include <X11/Xlib.h>
#include "graphics/detail/display_private.h"
#include "graphics/detail/window_private.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QorTest {

inline ::Display *x_connection(const Qor::Graphics::Display &display)
{
	return display.get_private().display;
}

inline ::Window x_window(const Qor::Graphics::Window &window)
{
	return window.get_private().window;
}

/* Waits until the server has handled every request so far, then pumps the
events.  Requests of other connections must be synced by their owner first. */
inline void settle(Qor::Graphics::Display &display)
{
	XSync(x_connection(display), False);
	display.tick();
}

/** A second client of the test's server, for looking at it from outside. */
class RawConnection
{
public:
	::Display *const dpy;

	RawConnection(): dpy(XOpenDisplay(nullptr))
	{
		if(!dpy)
			throw std::runtime_error("XOpenDisplay");
	}
	~RawConnection() { XCloseDisplay(dpy); }
	RawConnection(const RawConnection &) = delete;
	RawConnection &operator=(const RawConnection &) = delete;

	operator ::Display *() const { return dpy; }
	::Window root() const { return DefaultRootWindow(dpy); }
};

} // namespace QorTest

#endif
