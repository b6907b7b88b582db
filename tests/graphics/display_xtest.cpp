/*
 * Checks the display layer against a running X server. Expected values come from outside the
 * tested classes: the output of the xrandr command, or a second raw connection that asks the
 * server directly. A request is followed by settle before its effect is examined, because X
 * handles requests and events asynchronously. AddedModeTest gives the server an extra mode, so
 * that switching and restoring become visible. Xlib reports errors per process, which lets a test
 * provoke them on the raw connection and collect them through G::Display.
 */
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include <X11/extensions/Xrandr.h>
#include "x_test_support.h"

namespace G = Qor::Graphics;
using QorTest::RawConnection;
using QorTest::settle;
using QorTest::x_connection;
using QorTest::x_window;

namespace {

// One output as printed by xrandr. Modes keep the printed order, and current stays empty unless a
// mode line carries the current mark.
struct XrandrOutput
{
	std::string name;
	std::vector<std::string> modes;
	std::string current;
};

// What the xrandr command line reports of the server: outputs with their mode sizes.
std::vector<XrandrOutput> xrandr_outputs()
{
	// With pclose as the deleter, the pipe is closed and the child process waited for on every
	// return path; a null pipe is not passed to it.
	std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen("xrandr --verbose", "r"), pclose);
	std::vector<XrandrOutput> outputs;
	// An empty list stands for failure here, which the calling test turns into a failed assertion.
	if(!pipe)
		return outputs;
	char buffer[1024];
	while(fgets(buffer, sizeof(buffer), pipe.get()))
	{
		std::istringstream line(buffer);
		std::string first, second;
		line >> first >> second;
		// Output headings start in the first column. A line such as "Screen 0: minimum ..." also
		// does, but its second word is "0:", so it is passed over.
		if(buffer[0]!=' ' && buffer[0]!='\t' && (second=="connected" || second=="disconnected"))
			outputs.push_back(XrandrOutput{ first, { }, "" });
		// Mode lines: two spaces, WxH, then the mode id in parentheses.
		else if(!outputs.empty() && buffer[0]==' ' && buffer[2]!=' ' && second.compare(0, 3, "(0x")==0)
		{
			// A line like "  1280x1024 (0x45) ..." yields "1280x1024". Lines indented further hold
			// details of the mode and fail the test on buffer[2].
			outputs.back().modes.push_back(first);
			if(std::string(buffer).find("*current")!=std::string::npos)
				outputs.back().current = first;
		}
	}
	return outputs;
}

// Gives the same WxH form that xrandr prints, so the two can be compared as strings.
std::string size_text(const G::VideoMode &mode)
{
	return std::to_string(mode.width)+"x"+std::to_string(mode.height);
}

} // namespace

TEST(DisplayTest, MonitorsAndModesMatchXrandr)
{
	G::Display display("");
	std::vector<XrandrOutput> expected = xrandr_outputs();
	ASSERT_FALSE(expected.empty());

	const std::vector<G::Monitor> &monitors = display.get_monitors();
	ASSERT_EQ(monitors.size(), expected.size());
	for(const G::Monitor &monitor: monitors)
	{
		// The monitor's index is expected to count outputs in the order xrandr lists them.
		const XrandrOutput &output = expected[monitor.index];
		EXPECT_EQ(monitor.name, output.name);
		std::vector<std::string> sizes;
		for(const G::VideoMode *mode: monitor.video_modes)
		{
			// Compares addresses: the mode must point back to the very element in the display's
			// list, not to an equal copy.
			EXPECT_EQ(mode->monitor, &monitor);
			sizes.push_back(size_text(*mode));
		}
		// Comparing whole vectors checks the order of the modes and any repeated sizes too.
		EXPECT_EQ(sizes, output.modes);
		ASSERT_NE(monitor.desktop_settings.mode, nullptr);
		EXPECT_EQ(size_text(*monitor.desktop_settings.mode), output.current);
	}

	// The server's mode has no timings; the full-screen path still finds it.
	const G::VideoMode &desktop = display.get_desktop_mode();
	EXPECT_EQ(desktop.rate, 0.0f);
	EXPECT_EQ(display.find_mode(desktop.width, desktop.height), &desktop);
	// The request leaves the rate unset and so asks for the size alone.
	EXPECT_NO_THROW(display.set_mode(G::VideoMode(desktop.width, desktop.height), true));
	EXPECT_NO_THROW(settle(display));

	try
	{
		// Relies on the server not offering 800x600. The exception text is just the requested
		// size.
		display.set_mode(G::VideoMode(800, 600), false);
		ADD_FAILURE() << "no exception";
	}
	catch(const G::unsupported_video_mode &e)
	{
		EXPECT_STREQ(e.what(), "800x600");
	}
}

TEST(DisplayTest, BadNameDoesNotConnect)
{
	try
	{
		// No server is expected under this number, so the constructor itself has to throw.
		G::Display display(":65000");
		ADD_FAILURE() << "connected";
	}
	catch(const std::runtime_error &e)
	{
		EXPECT_STREQ(e.what(), "XOpenDisplay");
	}
}

namespace {

/* Adds a 1024x768 mode at 60 Hz to the server's output.  The mode lives as
long as the connection that made it. */
class AddedModeTest: public testing::Test
{
protected:
	// A connection separate from the tested display, so crtc_mode reports what the server holds
	// and not what G::Display believes.
	RawConnection raw;
	RROutput output = 0;
	// Id of the 1024x768 mode; zero means that it has not been found or created yet.
	RRMode added = 0;
	// Mode in use before the test switches anything, which the restoring steps must bring back.
	RRMode original = 0;

	void SetUp() override
	{
		XRRScreenResources *res = XRRGetScreenResources(raw, raw.root());
		ASSERT_GE(res->noutput, 1);
		output = res->outputs[0];
		char name[] = "1024x768_qor";
		// The server keeps the mode after an earlier test in this process made it.
		for(int i=0; i<res->nmode; ++i)
			if(std::string(res->modes[i].name, res->modes[i].nameLength)==name)
				added = res->modes[i].id;
		// The refresh rate follows from the timings: 65000000/(1344*806) = 60.004 Hz, the value
		// the first test expects.
		if(!added)
		{
			XRRModeInfo info = { };
			info.name = name;
			// The length excludes the terminating zero. Names are compared by this length too,
			// since the mode list gives an explicit length for them.
			info.nameLength = sizeof(name)-1;
			info.width = 1024;
			info.height = 768;
			info.dotClock = 65000000;
			info.hTotal = 1344;
			info.vTotal = 806;
			added = XRRCreateMode(raw, raw.root(), &info);
			// Creating a mode does not attach it to an output; without this step the output would
			// not list it.
			XRRAddOutputMode(raw, output, added);
		}
		// Waits until the server has processed the requests, so a display opened by the test on
		// its own connection sees the mode.
		XSync(raw, False);
		// Must come before the resources are freed, since they are passed on for reuse.
		original = crtc_mode(res);
		XRRFreeScreenResources(res);
	}

	// Asks the server for the mode the output shows now, or None if no CRTC drives it. Without an
	// argument it fetches fresh resources and frees them itself; resources passed in remain the
	// caller's.
	RRMode crtc_mode(XRRScreenResources *res = nullptr)
	{
		XRRScreenResources *own = (res ? nullptr : XRRGetScreenResources(raw, raw.root()));
		XRROutputInfo *info = XRRGetOutputInfo(raw, res ? res : own, output);
		RRMode mode = None;
		if(info->crtc)
		{
			XRRCrtcInfo *crtc = XRRGetCrtcInfo(raw, res ? res : own, info->crtc);
			mode = crtc->mode;
			XRRFreeCrtcInfo(crtc);
		}
		XRRFreeOutputInfo(info);
		if(own)
			XRRFreeScreenResources(own);
		return mode;
	}
};

} // namespace

TEST_F(AddedModeTest, FindSetAndRestore)
{
	// Opened after SetUp, so the added mode is among those it finds.
	G::Display display;
	const G::VideoMode *mode = display.find_mode(1024, 768);
	ASSERT_NE(mode, nullptr);
	EXPECT_NEAR(mode->rate, 60.004f, 0.001f);
	const G::Monitor &monitor = *mode->monitor;

	G::VideoMode request(1024, 768);
	// 60.0 has to select the mode computed as 60.004, so rates need not match exactly.
	request.rate = 60.0f;
	display.set_mode(request, true);
	settle(display);
	EXPECT_EQ(crtc_mode(), added);
	EXPECT_EQ(monitor.current_settings.mode, mode);

	display.restore_mode();
	settle(display);
	EXPECT_EQ(crtc_mode(), original);
	EXPECT_EQ(monitor.current_settings.mode, monitor.desktop_settings.mode);
}

TEST_F(AddedModeTest, FullScreenWindowSwitchesAndRestores)
{
	// Declared outside the inner block because it must outlive the window and is still needed to
	// check the mode afterwards.
	G::Display display;
	{
		G::WindowOptions options;
		options.width = 1024;
		options.height = 768;
		options.fullscreen = true;
		G::Window window(display, options);
		window.show();
		settle(display);
		EXPECT_EQ(crtc_mode(), added);

		window.hide();
		settle(display);
		EXPECT_EQ(crtc_mode(), original);

		window.show();
		settle(display);
		EXPECT_EQ(crtc_mode(), added);
	}
	// The window was destroyed while still full screen, so its destruction must restore the mode
	// just as hide does.
	settle(display);
	EXPECT_EQ(crtc_mode(), original);
}

TEST(DisplayTest, XErrorsThrownOnceAndDiscardedWhileOneWaits)
{
	G::Display display;
	RawConnection raw;
	const ::Window bogus = 0x7654321;

	testing::internal::CaptureStderr();
	// Two failing requests in a row: the first error is kept for throwing, and the second is
	// printed as discarded while the first still waits.
	XMapWindow(raw, bogus);
	XUnmapWindow(raw, bogus);
	// Xlib buffers requests; the round trip makes both errors arrive before the capture ends.
	XSync(raw, False);
	std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(printed,
		"Request X_MapWindow failed with BadWindow (invalid Window parameter) [07654321]\n"
		"Discarding error: Request X_UnmapWindow failed with BadWindow (invalid Window parameter) [07654321]\n");

	try
	{
		display.tick();
		ADD_FAILURE() << "no exception";
	}
	catch(const std::runtime_error &e)
	{
		EXPECT_STREQ(e.what(), "Request X_MapWindow failed with BadWindow (invalid Window parameter) [07654321]");
	}
	// The throw above took the stored error, so a second tick has nothing left to report.
	EXPECT_NO_THROW(display.tick());

	testing::internal::CaptureStderr();
	XUnmapWindow(raw, bogus);
	XSync(raw, False);
	testing::internal::GetCapturedStderr();
	// The static check finds the error without a display object, and collecting it here keeps it
	// from surfacing in a later test.
	EXPECT_THROW(G::Display::check_error(), std::runtime_error);
}

TEST(DisplayTest, FocusSignals)
{
	G::Display display;
	G::Window window(display, 200, 100);
	window.show();
	// The window must be viewable before it can be given the focus. Settling before the handlers
	// are connected also keeps events from the mapping out of the counts.
	settle(display);

	int got = 0;
	int lost = 0;
	display.signal_got_focus.connect([&]{ ++got; });
	display.signal_lost_focus.connect([&]{ ++lost; });

	::Display *dpy = x_connection(display);
	XSetInputFocus(dpy, x_window(window), RevertToParent, CurrentTime);
	settle(display);
	EXPECT_EQ(got, 1);
	EXPECT_EQ(lost, 0);

	// Moves the focus away from the window, which must raise the lost signal once and leave the
	// other count alone.
	XSetInputFocus(dpy, PointerRoot, RevertToParent, CurrentTime);
	settle(display);
	EXPECT_EQ(got, 1);
	EXPECT_EQ(lost, 1);
}

namespace {

// Builds a synthetic key event. Starting from zeros gives the fields not set here a defined value.
XEvent key_event(::Display *dpy, ::Window window, int type, Time time, unsigned keycode)
{
	XEvent event = { };
	event.xkey.type = type;
	event.xkey.display = dpy;
	event.xkey.window = window;
	event.xkey.root = DefaultRootWindow(dpy);
	event.xkey.time = time;
	event.xkey.keycode = keycode;
	event.xkey.same_screen = True;
	return event;
}

} // namespace

TEST(DisplayTest, AutoRepeatFilter)
{
	G::Display display;
	G::Window window(display, 200, 100);
	window.show();
	settle(display);

	// Type and time together identify which of the sent events got through.
	std::vector<std::pair<int, Time>> delivered;
	window.signal_input_event.connect([&](const XEvent &e){ delivered.emplace_back(e.type, e.xkey.time); });

	// A held key: press, repeat pairs with equal times, the final release.
	RawConnection raw;
	const ::Window w = x_window(window);
	const std::vector<XEvent> held = {
		key_event(raw, w, KeyPress, 100, 38),
		key_event(raw, w, KeyRelease, 130, 38),
		key_event(raw, w, KeyPress, 130, 38),
		key_event(raw, w, KeyRelease, 160, 38),
		key_event(raw, w, KeyPress, 160, 38),
		key_event(raw, w, KeyRelease, 170, 38),
	};
	auto send_all = [&]{
		// Copies the event because XSendEvent takes a pointer to non-const data.
		for(XEvent e: held)
			XSendEvent(raw, w, False, KeyPressMask|KeyReleaseMask, &e);
		XSync(raw, False);
		settle(display);
	};

	send_all();
	// Without a call to set_keyboard_autorepeat, the repeats are delivered too: six sent, six
	// received.
	EXPECT_EQ(delivered.size(), held.size());

	delivered.clear();
	window.set_keyboard_autorepeat(false);
	send_all();
	// The release and press at 130 cancel out, as do those at 160. The release at 170 has no press
	// with the same time behind it, so it counts as real.
	EXPECT_EQ(delivered, (std::vector<std::pair<int, Time>>{ { KeyPress, 100 }, { KeyRelease, 170 } }));
}
