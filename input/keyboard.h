#ifndef QOR_INPUT_KEYBOARD_H
#define QOR_INPUT_KEYBOARD_H

#include <sigc++/trackable.h>
#include "input/device.h"

union _XEvent;

namespace Qor {
namespace Graphics {
class Window;
}

namespace Input {

/** The keyboard of a window: 256 buttons indexed by Key code, fed from the
window's key events.  Destroy it before its window. */
class Keyboard: public Device, public sigc::trackable
{
public:
	/// The character byte (0 to 255) that a key press produced, with its modifiers.
	sigc::signal<bool, unsigned>::accumulated<StopAtTrue> signal_character;

private:
	Graphics::Window& window;

public:
	explicit Keyboard(Graphics::Window& window);

	/// The window system's name of the key; "None" for KEY_NONE.
	std::string get_button_name(unsigned key) const override;

private:
	void input_event(const _XEvent& event);
};

} // namespace Input
} // namespace Qor

#endif
