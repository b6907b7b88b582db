/*
 * Finds the application's window among the children of the root window and asks it to close with a
 * WM_PROTOCOLS client message. Each function opens and closes its own display connection, so only
 * the window id passes between them.
 */
#include "tests/demoscene/x_window.h"
#include <X11/Xlib.h>

namespace QorTest {

// The one top-level window the application shows; there is no window manager.
unsigned long find_window()
{
	Display* dpy = XOpenDisplay(nullptr);
	unsigned long found = 0;
	::Window root_ret, parent;
	::Window* children = nullptr;
	unsigned n = 0;
	if(XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &n))
	{
		// There is no break, so a later viewable child replaces an earlier one; with none, the
		// result stays 0.
		for(unsigned i=0; i<n; ++i)
		{
			XWindowAttributes attr;
			if(XGetWindowAttributes(dpy, children[i], &attr) && attr.map_state==IsViewable)
				found = children[i];
		}
		XFree(children);
	}
	XCloseDisplay(dpy);
	return found;
}

void close_window()
{
	Display* dpy = XOpenDisplay(nullptr);
	XEvent ev = { };
	ev.xclient.type = ClientMessage;
	ev.xclient.window = find_window();
	ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
	ev.xclient.data.l[1] = CurrentTime;
	XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev);
	// Closing the connection also flushes the queued event, so no XFlush is needed.
	XCloseDisplay(dpy);
}

} // namespace QorTest
