/*
 * Runs windows against a real X server and checks them from both sides: through the signals and
 * options of Window, and through Xlib queries of what the server holds. A RawConnection plays the
 * other clients, such as a window manager or a program that interferes. Each step follows the same
 * order: make requests, sync the foreign connection if it was used, call settle to deliver the
 * events, then check. X errors surface as exceptions from settle, which is why several tests only
 * check that it does not throw.
 */
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <X11/Xutil.h>
#include "graphics/gl_context.h"
#include "x_test_support.h"

namespace G = Qor::Graphics;
using QorTest::RawConnection;
using QorTest::settle;
using QorTest::x_connection;
using QorTest::x_window;

namespace {

// Asks the server in a round trip, so the answer reflects all earlier requests on this connection
// and not what Window remembers.
XWindowAttributes attributes_of(::Display *dpy, ::Window w)
{
	XWindowAttributes attributes;
	XGetWindowAttributes(dpy, w, &attributes);
	return attributes;
}

// Collects what a window signals. The handlers capture this, so a Recorder must stay at its
// address while connected, and only signals sent after its construction are counted.
struct Recorder
{
	std::vector<std::pair<unsigned, unsigned>> resizes;
	std::vector<std::pair<int, int>> moves;
	int closes = 0;
	int exposes = 0;

	explicit Recorder(G::Window &window)
	{
		window.signal_resize.connect([this](unsigned w, unsigned h){ resizes.emplace_back(w, h); });
		window.signal_move.connect([this](int x, int y){ moves.emplace_back(x, y); });
		window.signal_close.connect([this]{ ++closes; });
		window.signal_expose.connect([this](unsigned, unsigned, unsigned, unsigned, const XEvent &){ ++exposes; });
	}
};

} // namespace

TEST(WindowTest, DefaultWindow)
{
	G::Display display;
	G::Window window(display, G::WindowOptions());
	::Display *dpy = x_connection(display);
	XSync(dpy, False);

	XWindowAttributes attributes = attributes_of(dpy, x_window(window));
	EXPECT_EQ(attributes.width, 640);
	EXPECT_EQ(attributes.height, 480);
	EXPECT_EQ(attributes.map_state, IsUnmapped);
	EXPECT_FALSE(attributes.override_redirect);
	EXPECT_FALSE(window.is_visible());

	XSizeHints hints = { };
	long supplied = 0;
	ASSERT_TRUE(XGetWMNormalHints(dpy, x_window(window), &hints, &supplied));
	// Equal minimum and maximum sizes tell a window manager that the user may not resize the
	// window.
	EXPECT_EQ(hints.flags&(PMinSize|PMaxSize), PMinSize|PMaxSize);
	EXPECT_EQ(hints.min_width, 640);
	EXPECT_EQ(hints.max_width, 640);
	EXPECT_EQ(hints.min_height, 480);
	EXPECT_EQ(hints.max_height, 480);

	window.set_title("Qor window");
	char *name = nullptr;
	ASSERT_TRUE(XFetchName(dpy, x_window(window), &name));
	EXPECT_STREQ(name, "Qor window");
	// XFetchName hands over a string that the caller has to free.
	XFree(name);
}

TEST(WindowTest, ShowResizeAndClose)
{
	G::Display display;
	G::Window window(display, G::WindowOptions());
	Recorder record(window);
	window.show();
	settle(display);
	EXPECT_TRUE(window.is_visible());
	// The server may split an exposure into several events, so only a lower bound is fixed.
	EXPECT_GE(record.exposes, 1);
	::Display *dpy = x_connection(display);
	EXPECT_EQ(attributes_of(dpy, x_window(window)).map_state, IsViewable);

	window.show_cursor(false);
	// Hiding twice and then showing checks that a repeated call does no harm; a bad request would
	// come back as an exception from settle.
	window.show_cursor(false);
	window.show_cursor(true);
	EXPECT_NO_THROW(settle(display));

	// A size on the way to the requested one is not reported.
	XResizeWindow(dpy, x_window(window), 700, 500);
	// Starting from the current options keeps everything except the size unchanged.
	G::WindowOptions options = window.get_options();
	options.width = 800;
	options.height = 600;
	window.reconfigure(options);
	settle(display);
	EXPECT_EQ(record.resizes, (std::vector<std::pair<unsigned, unsigned>>{ { 800, 600 } }));
	EXPECT_EQ(window.get_options().width, 800u);

	// A size changed from outside with nothing pending is reported at once.
	RawConnection raw;
	XResizeWindow(raw, x_window(window), 300, 200);
	XSync(raw, False);
	settle(display);
	EXPECT_EQ(record.resizes.back(), (std::pair<unsigned, unsigned>(300, 200)));
	EXPECT_EQ(window.get_options().height, 200u);

	// A moved window reports its position.
	options = window.get_options();
	options.user_position = true;
	options.x = 40;
	options.y = 30;
	window.reconfigure(options);
	settle(display);
	EXPECT_EQ(record.moves, (std::vector<std::pair<int, int>>{ { 40, 30 } }));

	// The window manager's close request.
	XEvent close = { };
	close.xclient.type = ClientMessage;
	// The message has the form of a window manager's request to close: the protocol in the first
	// data word and a time in the second.
	close.xclient.window = x_window(window);
	close.xclient.message_type = XInternAtom(raw, "WM_PROTOCOLS", False);
	close.xclient.format = 32;
	close.xclient.data.l[0] = XInternAtom(raw, "WM_DELETE_WINDOW", False);
	close.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server delivers the event to the client that created the
	// window.
	XSendEvent(raw, x_window(window), False, NoEventMask, &close);
	XSync(raw, False);
	settle(display);
	EXPECT_EQ(record.closes, 1);
	// The request is only signalled. The window stays mapped, and closing it is left to the
	// program.
	EXPECT_EQ(attributes_of(dpy, x_window(window)).map_state, IsViewable);
}

TEST(WindowTest, FullScreen)
{
	G::Display display;
	const G::VideoMode &desktop = display.get_desktop_mode();
	G::WindowOptions options;
	options.width = desktop.width;
	options.height = desktop.height;
	options.fullscreen = true;
	G::Window window(display, options);
	// The options did not name a monitor; the window filled in the one of the desktop mode.
	EXPECT_EQ(window.get_options().fullscreen_monitor, desktop.monitor);

	::Display *dpy = x_connection(display);
	window.show();
	settle(display);
	XWindowAttributes attributes = attributes_of(dpy, x_window(window));
	// This flag keeps a window manager from placing or decorating the window.
	EXPECT_TRUE(attributes.override_redirect);
	EXPECT_EQ(attributes.x, 0);
	EXPECT_EQ(attributes.y, 0);
	EXPECT_EQ(attributes.map_state, IsViewable);

	// The pointer sits in the middle and is confined to the window.
	::Window root, child;
	int root_x, root_y, x, y;
	unsigned mask;
	// The last two coordinates are relative to the window, so the middle is half the size, for
	// example 960 for a width of 1920.
	XQueryPointer(dpy, x_window(window), &root, &child, &root_x, &root_y, &x, &y, &mask);
	EXPECT_EQ(x, int(desktop.width/2));
	EXPECT_EQ(y, int(desktop.height/2));
	RawConnection raw;
	// The server refuses a grab with this result while another client holds the pointer, which
	// proves that the window's own grab is active.
	EXPECT_EQ(XGrabPointer(raw, raw.root(), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime), AlreadyGrabbed);

	// The pointer entering the window gave it the focus.
	settle(display);
	::Window focus;
	int revert;
	XGetInputFocus(dpy, &focus, &revert);
	EXPECT_EQ(focus, x_window(window));

	// Back to a window.
	options = window.get_options();
	options.fullscreen = false;
	options.width = 400;
	options.height = 300;
	window.reconfigure(options);
	settle(display);
	attributes = attributes_of(dpy, x_window(window));
	EXPECT_FALSE(attributes.override_redirect);
	EXPECT_EQ(attributes.width, 400);
	EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST(WindowTest, ReconfigureDoesNotWaitForeverForUnmap)
{
	G::Display display;
	G::Window window(display, G::WindowOptions());
	window.show();
	settle(display);

	// Someone else unmaps the window, so hiding it makes no UnmapNotify.
	RawConnection raw;
	XUnmapWindow(raw, x_window(window));
	XSync(raw, False);
	// Delivers the UnmapNotify caused by the foreign request, so it is no longer in the queue when
	// reconfigure hides the window.
	settle(display);

	G::WindowOptions options = window.get_options();
	options.fullscreen = true;
	options.width = display.get_desktop_mode().width;
	options.height = display.get_desktop_mode().height;
	// The switch to full screen must finish although the event it waits for never comes. The bound
	// is generous, so a slow machine does not fail the test.
	auto start = std::chrono::steady_clock::now();
	window.reconfigure(options);
	auto waited = std::chrono::steady_clock::now()-start;
	EXPECT_LT(waited, std::chrono::seconds(10));
	settle(display);
	EXPECT_TRUE(attributes_of(x_connection(display), x_window(window)).override_redirect);
}

TEST(WindowTest, HandledEventTypes)
{
	G::Display display;
	G::Window window(display, G::WindowOptions());
	struct Case { int type; bool handled; };
	const Case cases[] = {
		{ UnmapNotify, false },
		{ PropertyNotify, false },
		{ GenericEvent, false },
		{ FocusIn, true },
		{ FocusOut, true },
		{ Expose, true },
		{ ReparentNotify, true },
	};
	// The events are handed over directly, without the server; only type and window are filled in
	// and the rest is zero. The return value tells whether the window made use of the event.
	for(const Case &c: cases)
	{
		XEvent event = { };
		event.type = c.type;
		event.xany.window = x_window(window);
		EXPECT_EQ(window.handle_event(event), c.handled) << c.type;
	}
}

TEST(WindowTest, ReparentedWindowReportsFramePosition)
{
	G::Display display;
	G::Window window(display, G::WindowOptions());
	Recorder record(window);
	window.show();
	settle(display);

	// Play window manager: a frame at 100, 50 holding the window.
	RawConnection raw;
	::Window frame = XCreateSimpleWindow(raw, raw.root(), 100, 50, 700, 520, 0, 0, 0);
	XMapWindow(raw, frame);
	// When the raw connection closes, its frame is destroyed. The save set makes the server move
	// the window back to the root instead of destroying it along with the frame.
	XAddToSaveSet(raw, x_window(window));
	XReparentWindow(raw, x_window(window), frame, 5, 20);
	XSync(raw, False);
	settle(display);

	// The server's own report gives the offset inside the frame.
	XMoveWindow(raw, x_window(window), 8, 24);
	XSync(raw, False);
	settle(display);
	// Exactly one move is reported, with the position of the frame. The places inside the frame,
	// 5, 20 and 8, 24, never appear as moves.
	ASSERT_EQ(record.moves, (std::vector<std::pair<int, int>>{ { 100, 50 } }));

	// After moving the frame a window manager sends the window's root position.
	XEvent moved = { };
	moved.xconfigure.type = ConfigureNotify;
	moved.xconfigure.event = x_window(window);
	moved.xconfigure.window = x_window(window);
	moved.xconfigure.x = 305;
	moved.xconfigure.y = 220;
	moved.xconfigure.width = 640;
	moved.xconfigure.height = 480;
	XSendEvent(raw, x_window(window), False, StructureNotifyMask, &moved);
	XSync(raw, False);
	settle(display);
	// The message gives the window's place on the root, and the known offset inside the frame is
	// taken off: 305-8 = 297 and 220-24 = 196. The size in the message is the old one, so no
	// resize follows.
	EXPECT_EQ(record.moves.back(), (std::pair<int, int>(297, 196)));
	EXPECT_EQ(window.get_options().x, 297);
	EXPECT_TRUE(record.resizes.empty());
}

TEST(WindowTest, PendingErrorFailsConstructionCleanly)
{
	G::Display display;
	RawConnection raw;
	testing::internal::CaptureStderr();
	// No window has this id, so the request fails. Xlib has one error handler for the whole
	// process, so the error stays pending for the Display too, although it belongs to another
	// connection. The capture keeps its message out of the test output.
	XMapWindow(raw, 0x7654321);
	XSync(raw, False);
	testing::internal::GetCapturedStderr();

	EXPECT_THROW(G::Window(display, G::WindowOptions()), std::runtime_error);
	// The window being built must leave no entry behind, or later events could be sent to an
	// object that no longer exists.
	EXPECT_TRUE(display.get_private().windows.empty());

	// The window that was given up is gone.
	EXPECT_NO_THROW(settle(display));
	::Window root, parent;
	::Window *children = nullptr;
	unsigned n = 0;
	// Counts the children of the root window. Zero is expected only because nothing else has
	// windows on this server.
	XQueryTree(raw, raw.root(), &root, &parent, &children, &n);
	if(children)
		XFree(children);
	EXPECT_EQ(n, 0u);
}

// A window destroyed from outside closes without a word, though its drawables fail every request
// made on them; the errors of another window's drawables are still reported.
TEST(WindowTest, DestroyedFromOutsideSilencesOnlyItsOwnDrawables)
{
	G::Display display;
	::Display *dpy = x_connection(display);
	G::GLOptions options;
	options.doublebuffer = true;
	G::Window kept(display, 160, 120);
	kept.show();
	G::GLContext kept_gl(kept, options);
	G::Window gone(display, 160, 120);
	gone.show();
	// Current from here on, as the demo's context is.
	G::GLContext gone_gl(gone, options);
	settle(display);
	Recorder record(gone);

	RawConnection raw;
	testing::internal::CaptureStderr();
	XDestroyWindow(raw, x_window(gone));
	XSync(raw, False);
	// A frame drawn before the destruction is seen, and one after it.
	gone_gl.swap_buffers();
	// Brings back the errors of the first swap while leaving the events queued, so they arrive
	// before tick has seen that the window is gone.
	XSync(dpy, False);
	EXPECT_NO_THROW(display.tick());
	EXPECT_EQ(record.closes, 1);
	gone_gl.swap_buffers();
	EXPECT_NO_THROW(settle(display));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	::Window root, parent;
	::Window *children = nullptr;
	unsigned n = 0;
	XQueryTree(dpy, x_window(kept), &root, &parent, &children, &n);
	ASSERT_EQ(n, 1u);
	// The only child of the window is the one its GL context draws to. The id is copied before the
	// list is freed.
	const ::Window drawable = children[0];
	XFree(children);
	XDestroyWindow(dpy, drawable);
	int x, y;
	unsigned width, height, border, depth;
	// The call fails because the drawable was destroyed just before. Its results are not used; it
	// only serves to cause an error with a known request name and id.
	XGetGeometry(dpy, drawable, &root, &x, &y, &width, &height, &border, &depth);
	char expected[160];
	// The id is printed as eight hexadecimal digits, so 0x400003 would read 00400003.
	std::snprintf(expected, sizeof(expected),
		"Request X_GetGeometry failed with BadDrawable (invalid Pixmap or Window parameter) [%08X]",
		static_cast<unsigned>(drawable));
	testing::internal::CaptureStderr();
	try
	{
		settle(display);
		ADD_FAILURE() << "no exception";
	}
	catch(const std::runtime_error &e)
	{
		EXPECT_STREQ(e.what(), expected);
	}
	// The same text is written to stderr once, with a newline, besides being thrown.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(expected)+"\n");
}
