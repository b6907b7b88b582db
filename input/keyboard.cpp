#include "input/keyboard.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "graphics/window.h"
#include "input/key.h"

namespace Qor {
namespace Input {

Keyboard::Keyboard(Graphics::Window& w):
	Device(KEYBOARD),
	window(w)
{
	name = "Keyboard";
	buttons.resize(256, 0);
	// The slot is tracked: destroying the keyboard disconnects it.
	window.signal_input_event.connect(sigc::mem_fun(*this, &Keyboard::input_event));
}

std::string Keyboard::get_button_name(unsigned key) const
{
	if(key==KEY_NONE)
		return "None";
	if(unsigned keysym = key_to_sys(key))
		if(const char* x_name = XKeysymToString(keysym))
			return x_name;
	return Device::get_button_name(key);
}

void Keyboard::input_event(const XEvent& event)
{
	if(event.type!=KeyPress && event.type!=KeyRelease)
		return;

	// Xlib takes the event by non-const pointer.
	XKeyEvent key_event = event.xkey;
	// Index 0: the key without modifiers, so Shift+A is the key of a.
	KeySym keysym = XLookupKeysym(&key_event, 0);
	if(keysym)
		if(Key key = key_from_sys(keysym))
			set_button_state(key, event.type==KeyPress, true);

	if(event.type==KeyPress)
	{
		char character;
		if(XLookupString(&key_event, &character, 1, nullptr, nullptr))
			signal_character.emit(static_cast<unsigned char>(character));
	}
}

} // namespace Input
} // namespace Qor
