/*
 * Runs a Keyboard on a real X window and checks which buttons and characters it emits. Events come
 * either from xdotool, which acts like a user typing, or from a second X connection that sends
 * made-up key events with chosen times. In both cases settle has to pump the display before the
 * results are read. The tests need a running X server, and the first one needs xdotool as well.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "input/key.h"
#include "input/keyboard.h"
#include "tests/graphics/x_test_support.h"

namespace G = Qor::Graphics;
using namespace Qor::Input;
using QorTest::RawConnection;
using QorTest::settle;
using QorTest::x_connection;
using QorTest::x_window;

namespace {

/// What a keyboard emits, each signal in its own list.
struct Recorder
{
	// Buttons are recorded as key codes, characters as character codes, so one key press can show
	// up in two lists.
	std::vector<unsigned> presses;
	std::vector<unsigned> releases;
	std::vector<unsigned> characters;

	// The slots keep a pointer to this object, so it must stay in place while the keyboard can
	// emit. They return false to let other slots run.
	explicit Recorder(Keyboard& keyboard)
	{
		keyboard.signal_button_press.connect([this](unsigned k){ presses.push_back(k); return false; });
		keyboard.signal_button_release.connect([this](unsigned k){ releases.push_back(k); return false; });
		keyboard.signal_character.connect([this](unsigned c){ characters.push_back(c); return false; });
	}
};

// Builds a key event by hand. Fields not set here stay zero, including the modifier state, so the
// key counts as typed without Shift.
XEvent key_event(::Display* dpy, ::Window w, int type, Time time, KeySym keysym)
{
	XEvent e = { };
	e.xkey.type = type;
	e.xkey.display = dpy;
	e.xkey.window = w;
	e.xkey.root = DefaultRootWindow(dpy);
	e.xkey.time = time;
	// Events carry keycodes, which depend on the server's keyboard mapping, so the keysym is
	// translated through that mapping.
	e.xkey.keycode = XKeysymToKeycode(dpy, keysym);
	e.xkey.same_screen = True;
	return e;
}

/// Sends the events to the window from another client and pumps them.
void send(G::Display& display, const G::Window& window, std::vector<std::pair<int, Time>> events, KeySym keysym)
{
	RawConnection raw;
	for(const auto& ev: events)
	{
		XEvent e = key_event(raw, x_window(window), ev.first, ev.second, keysym);
		// With this mask the server delivers the event to clients that selected key presses or
		// releases on the window.
		XSendEvent(raw, x_window(window), False, KeyPressMask|KeyReleaseMask, &e);
	}
	// Waits until the server has handled the requests, so the events are on their way before
	// settle looks for them.
	XSync(raw, False);
	settle(display);
}

} // namespace

TEST(KeyboardTest, XTestShiftAGivesKeyAAndCapitalA)
{
	G::Display display;
	G::Window window(display, 200, 100);
	Keyboard keyboard(window);
	Recorder rec(keyboard);
	window.show();
	settle(display);

	std::string id = std::to_string(x_window(window));
	// Keys from xdotool go to the focused window, so the focus must have arrived first; --sync
	// waits for it.
	ASSERT_EQ(std::system(("xdotool windowfocus --sync "+id+" && xdotool key shift+a a").c_str()), 0);

	// xdotool's events reach this connection after it exits; wait for the last release.
	auto deadline = std::chrono::steady_clock::now()+std::chrono::seconds(5);
	// Three releases are due, Shift and A twice. The deadline turns a lost event into a failed
	// check instead of an endless loop.
	while(rec.releases.size()<3 && std::chrono::steady_clock::now()<deadline)
	{
		settle(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(rec.presses, (std::vector<unsigned>{ KEY_SHIFT_L, KEY_A, KEY_A }));
	// xdotool chooses the order in which it lets go of the keys.
	std::sort(rec.releases.begin(), rec.releases.end());
	// The order follows the key codes, in which the letters come before Shift_L.
	EXPECT_EQ(rec.releases, (std::vector<unsigned>{ KEY_A, KEY_A, KEY_SHIFT_L }));
	// Shift alone gives no character; the two A presses give 65 for the capital and 97 for the
	// small letter.
	EXPECT_EQ(rec.characters, (std::vector<unsigned>{ 65, 97 }));
	EXPECT_FALSE(keyboard.get_button_state(KEY_A));
}

TEST(KeyboardTest, RepeatedPressesAndTheAutoRepeatFilter)
{
	G::Display display;
	G::Window window(display, 200, 100);
	window.show();
	settle(display);

	// Two presses without a release: the key is already down the second time.
	{
		window.set_keyboard_autorepeat(false);
		Keyboard keyboard(window);
		Recorder rec(keyboard);
		send(display, window, { { KeyPress, 10 }, { KeyPress, 40 } }, XK_space);
		EXPECT_EQ(rec.presses, (std::vector<unsigned>{ KEY_SPACE }));
		// Buttons report changes of state, characters report each press, so the second press adds
		// a character but no button event.
		EXPECT_EQ(rec.characters, (std::vector<unsigned>{ ' ', ' ' }));
		EXPECT_TRUE(keyboard.get_button_state(KEY_SPACE));
	}

	// A held key with repeat pairs of equal times, with and without the filter.
	const std::vector<std::pair<int, Time>> held =
		{ { KeyPress, 100 }, { KeyRelease, 130 }, { KeyPress, 130 }, { KeyRelease, 160 }, { KeyPress, 160 }, { KeyRelease, 170 } };
	for(bool autorepeat: { true, false })
	{
		window.set_keyboard_autorepeat(autorepeat);
		Keyboard keyboard(window);
		Recorder rec(keyboard);
		send(display, window, held, XK_Return);
		// With repeat on, all three presses and releases arrive. With it off, the release and
		// press pairs at 130 and 160 vanish, which leaves the press at 100 and the release at 170.
		std::vector<unsigned> expected(autorepeat ? 3 : 1, KEY_ENTER);
		EXPECT_EQ(rec.presses, expected) << autorepeat;
		EXPECT_EQ(rec.releases, expected) << autorepeat;
		EXPECT_EQ(rec.characters, std::vector<unsigned>(expected.size(), '\r')) << autorepeat;
	}
}

TEST(KeyboardTest, KeysWithoutCodeAndSlotsThatStopEmission)
{
	G::Display display;
	G::Window window(display, 200, 100);
	window.show();
	settle(display);
	Keyboard keyboard(window);

	std::vector<int> order;
	keyboard.signal_button_press.connect([&](unsigned){ order.push_back(1); return false; });
	// Returns true for Escape alone, so slot 3 sees the Tab press but not the Escape press.
	keyboard.signal_button_press.connect([&](unsigned k){ order.push_back(2); return k==KEY_ESC; });
	keyboard.signal_button_press.connect([&](unsigned){ order.push_back(3); return false; });
	std::vector<unsigned> characters;
	keyboard.signal_character.connect([&](unsigned c){ characters.push_back(c); return true; });
	keyboard.signal_character.connect([&](unsigned){ ADD_FAILURE() << "after a slot that returned true"; return false; });

	send(display, window, { { KeyPress, 1 }, { KeyRelease, 2 } }, XK_Escape);
	send(display, window, { { KeyPress, 3 } }, XK_Tab);
	EXPECT_EQ(order, (std::vector<int>{ 1, 2, 1, 2, 3 }));
	// The character follows even when a button slot has stopped the press: 27 is Escape and 9 is
	// Tab.
	EXPECT_EQ(characters, (std::vector<unsigned>{ 27, 9 }));

	// The keypad's Enter has no code: no button, but its character.
	order.clear();
	characters.clear();
	send(display, window, { { KeyPress, 5 } }, XK_KP_Enter);
	EXPECT_TRUE(order.empty());
	EXPECT_EQ(characters, (std::vector<unsigned>{ '\r' }));
}

TEST(KeyboardTest, DestroyedKeyboardIsDisconnected)
{
	G::Display display;
	G::Window window(display, 200, 100);
	window.show();
	settle(display);
	{
		Keyboard keyboard(window);
	}
	// No slot may remain, as it would point at the destroyed keyboard when the next key event
	// comes in.
	EXPECT_TRUE(window.signal_input_event.empty());
	send(display, window, { { KeyPress, 1 } }, XK_a);
}

TEST(KeyboardTest, DeviceAndButtonNames)
{
	G::Display display;
	G::Window window(display, 200, 100);
	Keyboard keyboard(window);
	EXPECT_EQ(keyboard.get_type(), KEYBOARD);
	EXPECT_EQ(keyboard.get_name(), "Keyboard");
	EXPECT_EQ(keyboard.find_subdevice(KEYBOARD, 0), &keyboard);
	EXPECT_EQ(keyboard.find_subdevice(KEYBOARD, 1), nullptr);
	EXPECT_EQ(keyboard.find_subdevice(MOUSE, 0), nullptr);
	EXPECT_EQ(keyboard.find_subdevice("Keyboard"), &keyboard);

	// Keys with a keysym are named in X11's way, so KEY_ENTER gives Return. Codes without one fall
	// back to the button number, apart from KEY_NONE, and 256 is out of range.
	struct Case { unsigned key; const char* name; };
	const Case cases[] =
	{
		{ KEY_NONE, "None" },
		{ KEY_A, "a" },
		{ KEY_ENTER, "Return" },
		{ KEY_KP_ADD, "KP_Add" },
		{ KEY_APOSTROPHE, "Button 39" },
		{ 255, "Button 255" },
	};
	for(const Case& c: cases)
		EXPECT_EQ(keyboard.get_button_name(c.key), c.name);
	EXPECT_THROW(keyboard.get_button_name(256), std::invalid_argument);
}
