/*
 * Drives one X11 window from creation to destruction, windowed or full-screen, and turns its
 * events into signals. Both constructors end in init(), which creates the window unmapped and
 * registers it with the display; show() and hide() then map or unmap it and switch the video mode
 * along with it. reconfigure() stores the wanted geometry in options and marks it pending, and
 * configured() compares later ConfigureNotify events with it. Full screen bypasses the window
 * manager through override-redirect, so focus and placement are handled here.
 */
#include "graphics/window.h"
#include <chrono>
#include <thread>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "graphics/detail/display_private.h"
#include "graphics/detail/window_private.h"
#include "core/application.h"
#include "graphics/display.h"

namespace Qor {
namespace Graphics {

namespace {

// StructureNotifyMask brings the map, unmap, reparent, configure and destroy events that
// handle_event() and wait_for_unmap() rely on; ClientMessage needs no mask.
const long event_mask = KeyPressMask|KeyReleaseMask|ButtonPressMask|ButtonReleaseMask|EnterWindowMask|
	PointerMotionMask|ExposureMask|StructureNotifyMask|FocusChangeMask;

// A fixed window gets equal minimum and maximum sizes, for example 640x480 for both. With resizing
// allowed the flags stay 0, which withdraws limits set earlier, so reconfigure() calls this in
// both cases.
void set_size_hints(::Display *display, ::Window window, const WindowOptions &options)
{
	XSizeHints hints = { };
	if(!options.resizable)
	{
		hints.flags = PMinSize|PMaxSize;
		hints.min_width = hints.max_width = options.width;
		hints.min_height = hints.max_height = options.height;
	}
	XSetWMNormalHints(display, window, &hints);
}

} // namespace


Window::Window(Display &d, const WindowOptions &o):
	display(d),
	options(o)
{
	init();
}

Window::Window(Display &d, unsigned width, unsigned height, bool fullscreen):
	display(d)
{
	options.width = width;
	options.height = height;
	options.fullscreen = fullscreen;
	init();
}

void Window::init()
{
	priv = std::make_unique<Private>();

	// Resolved first because the position below is read through this pointer.
	if(options.fullscreen && !options.fullscreen_monitor)
		options.fullscreen_monitor = display.get_desktop_mode().monitor;

	::Display *dpy = display.get_private().display;
	/* Created if missing: on a server where no window manager has run yet it
	does not exist, and a window without the protocol would be killed when a
	later window manager closes it. */
	priv->wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);

	XSetWindowAttributes attributes = { };
	attributes.event_mask = event_mask;
	// A window manager does not place or decorate an override-redirect window, so full screen
	// keeps the geometry asked for.
	attributes.override_redirect = options.fullscreen;

	int x = 0;
	int y = 0;
	// Without exclusive mode the window has to start at its monitor's place in the root window: x
	// is 1920 for a monitor to the right of one 1920 pixels wide.
	if(options.fullscreen && !options.fullscreen_exclusive)
	{
		x = options.fullscreen_monitor->current_settings.x;
		y = options.fullscreen_monitor->current_settings.y;
	}

	priv->window = XCreateWindow(dpy, display.get_private().root_window, x, y, options.width, options.height,
		0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask|CWOverrideRedirect, &attributes);
	XSetWMProtocols(dpy, priv->window, &priv->wm_delete_window, 1);
	if(!options.resizable)
		set_size_hints(dpy, priv->window, options);

	display.add_window(*this);
	try
	{
		Display::check_error();
	}
	catch(...)
	{
		// No destructor runs for a half-built window; the registry must not keep it.
		display.remove_window(*this);
		XDestroyWindow(dpy, priv->window);
		throw;
	}

	const std::string &name = Application::get_name();
	if(!name.empty())
		set_title(name);
}

Window::~Window()
{
	::Display *dpy = display.get_private().display;
	if(priv->window)
		XDestroyWindow(dpy, priv->window);
	if(priv->invisible_cursor)
		XFreeCursor(dpy, priv->invisible_cursor);
	display.remove_window(*this);
	// A hidden window has given the mode back in hide() already.
	if(options.fullscreen && visible)
	{
		try
		{
			display.restore_mode();
		}
		catch(...)
		{
			// A destructor must not throw; the modes stay as they are.
		}
	}
}

void Window::set_title(const std::string &title)
{
	XTextProperty property;
	property.value = reinterpret_cast<unsigned char *>(const_cast<char *>(title.data()));
	property.encoding = XA_STRING;
	// Format 8 makes nitems a count of bytes, so the title needs no terminating null.
	property.format = 8;
	property.nitems = title.size();
	XSetWMName(display.get_private().display, priv->window, &property);
	Display::check_error();
}

void Window::show()
{
	::Display *dpy = display.get_private().display;
	XMapRaised(dpy, priv->window);
	// A window manager may choose its own place when the window is mapped, so the user's position
	// is requested after mapping.
	if(options.user_position && !options.fullscreen)
		XMoveWindow(dpy, priv->window, options.x, options.y);
	visible = true;

	if(options.fullscreen)
	{
		set_fullscreen_mode();
		warp_pointer(options.width/2, options.height/2);
	}
}

void Window::hide()
{
	XUnmapWindow(display.get_private().display, priv->window);
	visible = false;
	if(options.fullscreen)
		display.restore_mode();
}

void Window::set_fullscreen_mode()
{
	if(!options.fullscreen_monitor)
		options.fullscreen_monitor = display.get_desktop_mode().monitor;

	const Monitor &monitor = *options.fullscreen_monitor;
	VideoMode mode(options.width, options.height);
	mode.monitor = &monitor;
	mode.rotation = monitor.desktop_settings.rotation;
	// Modes are matched by their unrotated size: a 1080x1920 window on a monitor turned left or
	// right asks for a 1920x1080 mode.
	if(mode.rotation==ROTATE_RIGHT || mode.rotation==ROTATE_LEFT)
		std::swap(mode.width, mode.height);
	display.set_mode(mode, options.fullscreen_exclusive);
}

void Window::reconfigure(const WindowOptions &new_options)
{
	bool fullscreen_changed = (new_options.fullscreen!=options.fullscreen);
	// The pending flags tell configured() that reports of the old geometry may still be under way.
	// They must be worked out before options is overwritten.
	if(new_options.width!=options.width || new_options.height!=options.height)
		resize_pending = true;
	if(new_options.x!=options.x || new_options.y!=options.y)
		move_pending = true;
	options = new_options;

	bool was_visible = visible;
	if(visible)
	{
		if(options.fullscreen)
			set_fullscreen_mode();
		else if(fullscreen_changed)
			display.restore_mode();
	}

	::Display *dpy = display.get_private().display;
	if(fullscreen_changed)
	{
		// hide() sees the new options already: on the way into full screen it restores the mode
		// set above, and the show() at the end sets it again.
		if(was_visible)
		{
			hide();
			wait_for_unmap();
		}
		XSetWindowAttributes attributes = { };
		attributes.override_redirect = options.fullscreen;
		XChangeWindowAttributes(dpy, priv->window, CWOverrideRedirect, &attributes);
	}

	set_size_hints(dpy, priv->window, options);

	// A hidden window skipped set_fullscreen_mode() above, so the monitor may still be null here.
	if(options.fullscreen && !options.fullscreen_monitor)
		options.fullscreen_monitor = display.get_desktop_mode().monitor;
	if(options.fullscreen && options.fullscreen_exclusive)
		XMoveResizeWindow(dpy, priv->window, 0, 0, options.width, options.height);
	else if(options.fullscreen)
	{
		const Monitor::Settings &settings = options.fullscreen_monitor->current_settings;
		XMoveResizeWindow(dpy, priv->window, settings.x, settings.y, options.width, options.height);
	}
	else if(options.user_position)
		XMoveResizeWindow(dpy, priv->window, options.x, options.y, options.width, options.height);
	else
		XResizeWindow(dpy, priv->window, options.width, options.height);

	if(was_visible && fullscreen_changed)
		show();
}

void Window::wait_for_unmap()
{
	/* The override-redirect flag may only change while the window is unmapped.
	The UnmapNotify stays queued for the event pump, so only look at the queue.
	It never comes for a window that someone else unmapped already. */
	struct Scan
	{
		::Window window;
		bool found;
	};
	Scan scan = { priv->window, false };
	// Returning False throughout makes XCheckIfEvent walk the whole queue and remove nothing; the
	// answer comes back through scan.
	auto predicate = [](::Display *, XEvent *event, XPointer arg) -> Bool {
		Scan &s = *reinterpret_cast<Scan *>(arg);
		if(event->type==UnmapNotify && event->xunmap.window==s.window)
			s.found = true;
		return False;
	};

	::Display *dpy = display.get_private().display;
	auto deadline = std::chrono::steady_clock::now()+std::chrono::milliseconds(500);
	while(true)
	{
		// Sends the unmap request and reads arrived events into the queue; False keeps them from
		// being discarded.
		XSync(dpy, False);
		XEvent unused;
		XCheckIfEvent(dpy, &unused, predicate, reinterpret_cast<XPointer>(&scan));
		if(scan.found || std::chrono::steady_clock::now()>=deadline)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void Window::show_cursor(bool show)
{
	::Display *dpy = display.get_private().display;
	if(show)
	{
		XUndefineCursor(dpy, priv->window);
		return;
	}

	// The cursor is made on first use and kept for the window's lifetime. A 1x1 bitmap of zero
	// serves as both shape and mask, and a zero mask bit lets the screen show through.
	if(!priv->invisible_cursor)
	{
		Pixmap pixmap = XCreatePixmap(dpy, priv->window, 1, 1, 1);
		XGCValues values = { };
		// A new pixmap has undefined contents; GXclear writes 0 whatever the foreground colour is.
		values.function = GXclear;
		GC gc = XCreateGC(dpy, pixmap, GCFunction, &values);
		XDrawPoint(dpy, pixmap, gc, 0, 0);

		int screen = DefaultScreen(dpy);
		XColor black = { };
		black.pixel = BlackPixel(dpy, screen);
		// XCreatePixmapCursor wants RGB values, which this looks up from the pixel.
		XQueryColor(dpy, DefaultColormap(dpy, screen), &black);
		priv->invisible_cursor = XCreatePixmapCursor(dpy, pixmap, pixmap, &black, &black, 0, 0);

		XFreeGC(dpy, gc);
		XFreePixmap(dpy, pixmap);
	}
	XDefineCursor(dpy, priv->window, priv->invisible_cursor);
}

void Window::warp_pointer(int x, int y)
{
	// With None as source the pointer moves from wherever it is, and x and y count from this
	// window's upper left corner.
	XWarpPointer(display.get_private().display, None, priv->window, 0, 0, 0, 0, x, y);
}

void Window::set_platform_option(bool o)
{
	platform_option = o;
	platform_set_option(o);
}

bool Window::handle_event(const XEvent &event)
{
	::Display *dpy = display.get_private().display;
	switch(event.type)
	{
	case KeyPress:
	case KeyRelease:
	case ButtonPress:
	case ButtonRelease:
	case MotionNotify:
		signal_input_event.emit(event);
		break;
	case EnterNotify:
		// No window manager gives focus to an override-redirect window, so it takes the keyboard
		// when the pointer enters.
		if(options.fullscreen)
			XSetInputFocus(dpy, priv->window, RevertToParent, CurrentTime);
		break;
	case FocusIn:
		signal_got_focus.emit();
		break;
	case FocusOut:
		signal_lost_focus.emit();
		break;
	case Expose:
		signal_expose.emit(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height, event);
		break;
	case MapNotify:
		// X refuses a grab on a window that is not viewable, hence the wait for MapNotify. Naming
		// the window a second time confines the pointer to it.
		if(options.fullscreen && options.fullscreen_exclusive)
			XGrabPointer(dpy, priv->window, True, 0, GrabModeAsync, GrabModeAsync, priv->window, None, CurrentTime);
		break;
	case ReparentNotify:
		// A parent other than the root is a window manager's frame, which changes how configured()
		// must read positions.
		priv->reparented = (event.xreparent.parent!=display.get_private().root_window);
		if(!priv->reparented)
		{
			priv->frame_x = 0;
			priv->frame_y = 0;
		}
		break;
	case ConfigureNotify:
		configured(event);
		break;
	case ClientMessage:
		if(static_cast<Atom>(event.xclient.data.l[0])==priv->wm_delete_window)
			signal_close.emit();
		break;
	case DestroyNotify:
		// Destroyed from outside: as good as closed.
		if(event.xdestroywindow.window==priv->window)
			signal_close.emit();
		break;
	default:
		return false;
	}
	return true;
}

void Window::configured(const XEvent &event)
{
	const XConfigureEvent &ev = event.xconfigure;
	bool known_size = (unsigned(ev.width)==options.width && unsigned(ev.height)==options.height);
	// Passes in two cases: a requested size has arrived, or a size came that was not requested.
	// After a request for 800x600 a late report of 640x480 is skipped, and the one of 800x600
	// clears the flag and emits.
	if(known_size==resize_pending)
	{
		options.width = ev.width;
		options.height = ev.height;
		resize_pending = false;
		signal_resize.emit(options.width, options.height);
	}

	int x = ev.x;
	int y = ev.y;
	// Inside a frame a real event gives the place within the frame, a sent one the place on the
	// root window; both are turned into the frame's corner. With the client at 4,24 in a frame at
	// 100,100 the translation gives 104,124, and subtracting 4,24 leaves 100,100.
	if(priv->reparented)
	{
		if(!ev.send_event)
		{
			priv->frame_x = ev.x;
			priv->frame_y = ev.y;
			::Display *dpy = display.get_private().display;
			::Window child;
			XTranslateCoordinates(dpy, priv->window, display.get_private().root_window, 0, 0, &x, &y, &child);
			x -= priv->frame_x;
			y -= priv->frame_y;
		}
		else
		{
			x = ev.x-priv->frame_x;
			y = ev.y-priv->frame_y;
		}
	}

	bool known_position = (x==options.x && y==options.y);
	// Same rule as for the size above.
	if(known_position==move_pending)
	{
		options.x = x;
		options.y = y;
		move_pending = false;
		signal_move.emit(x, y);
	}
}

} // namespace Graphics
} // namespace Qor
