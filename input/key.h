#ifndef QOR_INPUT_KEY_H
#define QOR_INPUT_KEY_H

namespace Qor {

class ConversionBuffer;

namespace Input {

/// Key codes of the system, independent of the window system; every code fits in a byte.
enum Key: unsigned
{
	KEY_NONE = 0,

	KEY_BACKSPACE = 8,
	KEY_TAB = 9,
	KEY_ENTER = 10,
	KEY_ESC = 27,
	KEY_SPACE = 32,

	KEY_APOSTROPHE = 39,
	KEY_PLUS = 43,
	KEY_COMMA = 44,
	KEY_MINUS = 45,
	KEY_PERIOD = 46,
	KEY_SLASH = 47,
	KEY_0 = 48,
	KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
	KEY_SEMICOLON = 59,
	KEY_LESS = 60,
	KEY_EQUAL = 61,
	KEY_A = 65,
	KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
	KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
	KEY_BRACKET_L = 91,
	KEY_BACKSLASH = 92,
	KEY_BRACKET_R = 93,
	KEY_GRAVE = 96,

	KEY_ADIAERESIS = 128,
	KEY_ODIAERESIS = 129,
	KEY_UDIAERESIS = 130,
	KEY_ARING = 131,

	KEY_LEFT = 160,
	KEY_RIGHT = 161,
	KEY_UP = 162,
	KEY_DOWN = 163,
	KEY_HOME = 168,
	KEY_END = 169,
	KEY_PGUP = 170,
	KEY_PGDN = 171,
	KEY_INSERT = 172,
	KEY_DELETE = 173,

	KEY_F1 = 177,
	KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,

	KEY_SHIFT_L = 192,
	KEY_SHIFT_R = 193,
	KEY_CTRL_L = 194,
	KEY_CTRL_R = 195,
	KEY_ALT_L = 196,
	KEY_ALT_R = 197,
	KEY_SUPER_L = 198,
	KEY_SUPER_R = 199,
	KEY_CAPS_LOCK = 200,
	KEY_SCROLL_LOCK = 201,
	KEY_NUM_LOCK = 202,

	KEY_KP0 = 208,
	KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9,
	KEY_KP_ADD = 218,
	KEY_KP_SUBTRACT = 219,
	KEY_KP_MULTIPLY = 220,
	KEY_KP_DIVIDE = 221,
	KEY_KP_SEPARATOR = 222,

	KEY_PAUSE = 224,
	KEY_PRINT_SCREEN = 225,
	KEY_MENU = 226,
	KEY_BACK = 227,
	KEY_VOLUME_UP = 228,
	KEY_VOLUME_DOWN = 229
};

enum MouseButton: unsigned
{
	MOUSE_LEFT = 1,
	MOUSE_MIDDLE = 2,
	MOUSE_RIGHT = 3,
	MOUSE_WHEEL_UP = 4,
	MOUSE_WHEEL_DOWN = 5
};

enum MouseAxis: unsigned
{
	MOUSE_X_AXIS = 0,
	MOUSE_Y_AXIS = 1
};

/// The X keysym of a key code, 0 when the key has none; std::invalid_argument above 255.
unsigned key_to_sys(unsigned key);

/// The key code of an X keysym, KEY_NONE when no key has it.
Key key_from_sys(unsigned keysym);

void operator<<(ConversionBuffer& buf, Key key);
void operator>>(const ConversionBuffer& buf, Key& key);
void operator<<(ConversionBuffer& buf, MouseButton button);
void operator>>(const ConversionBuffer& buf, MouseButton& button);
void operator<<(ConversionBuffer& buf, MouseAxis axis);
void operator>>(const ConversionBuffer& buf, MouseAxis& axis);

} // namespace Input
} // namespace Qor

#endif
