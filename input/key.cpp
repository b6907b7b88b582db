/*
 * Maps key codes to X keysyms and names through tables built at compile time, and searches them
 * backwards for the opposite direction. Lookups by code index the tables directly, while
 * key_from_sys() uses a sorted list made from the same data. The stream operators for keys, mouse
 * buttons and mouse axes share the templates find_name, read_name and code_name, so text written
 * for a named code reads back as the same code.
 */
#include "input/key.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace Input {

namespace {

// One key that does not belong to a regular run; a keysym of 0 means that it has none.
struct KeyRow
{
	// Serves as index into the tables of 256 entries. As they are built in a constant expression,
	// a larger code would not compile.
	unsigned code;
	const char* name;
	std::uint32_t keysym;
};

// Digits, letters and function keys are filled in by make_tables.
constexpr KeyRow key_rows[] =
{
	{ KEY_NONE, "NONE", 0 },
	{ KEY_BACKSPACE, "BACKSPACE", 0xFF08 },
	{ KEY_TAB, "TAB", 0xFF09 },
	{ KEY_ENTER, "ENTER", 0xFF0D },
	{ KEY_ESC, "ESC", 0xFF1B },
	{ KEY_SPACE, "SPACE", 0x20 },
	{ KEY_APOSTROPHE, "APOSTROPHE", 0 },
	{ KEY_PLUS, "PLUS", 0x2B },
	{ KEY_COMMA, "COMMA", 0x2C },
	{ KEY_MINUS, "MINUS", 0x2D },
	{ KEY_PERIOD, "PERIOD", 0x2E },
	{ KEY_SLASH, "SLASH", 0x2F },
	{ KEY_SEMICOLON, "SEMICOLON", 0x3B },
	{ KEY_LESS, "LESS", 0x3C },
	{ KEY_EQUAL, "EQUAL", 0x3D },
	{ KEY_BRACKET_L, "BRACKET_L", 0x5B },
	{ KEY_BACKSLASH, "BACKSLASH", 0x5C },
	{ KEY_BRACKET_R, "BRACKET_R", 0x5D },
	{ KEY_GRAVE, "GRAVE", 0x60 },
	{ KEY_ADIAERESIS, "ADIAERESIS", 0xE4 },
	{ KEY_ODIAERESIS, "ODIAERESIS", 0xF6 },
	{ KEY_UDIAERESIS, "UDIAERESIS", 0xFC },
	{ KEY_ARING, "ARING", 0xE5 },
	{ KEY_LEFT, "LEFT", 0xFF51 },
	{ KEY_RIGHT, "RIGHT", 0xFF53 },
	{ KEY_UP, "UP", 0xFF52 },
	{ KEY_DOWN, "DOWN", 0xFF54 },
	{ KEY_HOME, "HOME", 0xFF50 },
	{ KEY_END, "END", 0xFF57 },
	{ KEY_PGUP, "PGUP", 0xFF55 },
	{ KEY_PGDN, "PGDN", 0xFF56 },
	{ KEY_INSERT, "INSERT", 0xFF63 },
	{ KEY_DELETE, "DELETE", 0xFFFF },
	{ KEY_SHIFT_L, "SHIFT_L", 0xFFE1 },
	{ KEY_SHIFT_R, "SHIFT_R", 0xFFE2 },
	{ KEY_CTRL_L, "CTRL_L", 0xFFE3 },
	{ KEY_CTRL_R, "CTRL_R", 0xFFE4 },
	{ KEY_ALT_L, "ALT_L", 0xFFE9 },
	{ KEY_ALT_R, "ALT_R", 0xFFEA },
	{ KEY_SUPER_L, "SUPER_L", 0xFFEB },
	{ KEY_SUPER_R, "SUPER_R", 0xFFEC },
	{ KEY_CAPS_LOCK, "CAPS_LOCK", 0xFFE5 },
	{ KEY_SCROLL_LOCK, "SCROLL_LOCK", 0xFF14 },
	{ KEY_NUM_LOCK, "NUM_LOCK", 0xFF7F },
	{ KEY_KP_ADD, "KP_ADD", 0xFFAB },
	{ KEY_KP_SUBTRACT, "KP_SUBTRACT", 0xFFAD },
	{ KEY_KP_MULTIPLY, "KP_MULTIPLY", 0xFFAA },
	{ KEY_KP_DIVIDE, "KP_DIVIDE", 0xFFAF },
	{ KEY_KP_SEPARATOR, "KP_SEPARATOR", 0xFFAC },
	{ KEY_PAUSE, "PAUSE", 0xFF13 },
	{ KEY_PRINT_SCREEN, "PRINT_SCREEN", 0xFF61 },
	{ KEY_MENU, "MENU", 0xFF67 },
	{ KEY_BACK, "BACK", 0 },
	{ KEY_VOLUME_UP, "VOLUME_UP", 0x1008FF13 },
	{ KEY_VOLUME_DOWN, "VOLUME_DOWN", 0x1008FF11 }
};

constexpr const char* digit_names[10] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
constexpr const char* keypad_names[10] = { "KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9" };
constexpr const char* letter_names[26] =
{
	"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
	"N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"
};
constexpr const char* function_names[12] = { "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12" };

// Codes without a key keep the initial values, keysym 0 and a null name, which the lookups test
// for.
struct KeyTables
{
	std::array<std::uint32_t, 256> keysyms { };
	std::array<const char*, 256> names { };
};

// The loops rely on digits, keypad digits, letters and function keys having consecutive codes in
// the enumeration.
constexpr KeyTables make_tables()
{
	KeyTables t;
	for(const KeyRow& r: key_rows)
	{
		t.keysyms[r.code] = r.keysym;
		t.names[r.code] = r.name;
	}
	for(unsigned i=0; i<10; ++i)
	{
		// KEY_0+7 is code 55 and gets keysym 0x37, the character 7; KEY_KP0+3 is 211 and gets
		// 0xFFB3.
		t.keysyms[KEY_0+i] = 0x30+i;
		t.names[KEY_0+i] = digit_names[i];
		t.keysyms[KEY_KP0+i] = 0xFFB0 + i;
		t.names[KEY_KP0+i] = keypad_names[i];
	}
	for(unsigned i=0; i<26; ++i)
	{
		// Keysyms are those of the lower-case letters, as a key gives without Shift, while the
		// names are upper-case: KEY_A+2 is code 67 with keysym 0x63 and name "C".
		t.keysyms[KEY_A+i] = 0x61+i;
		t.names[KEY_A+i] = letter_names[i];
	}
	for(unsigned i=0; i<12; ++i)
	{
		// The last step gives KEY_F1+11, code 188, the keysym 0xFFC9.
		t.keysyms[KEY_F1+i] = 0xFFBE + i;
		t.names[KEY_F1+i] = function_names[i];
	}
	return t;
}

constexpr KeyTables key_tables = make_tables();

/// Code of the name in a table of names indexed by code; false when no entry has it.
template<std::size_t N>
bool find_name(const std::array<const char*, N>& names, const std::string& text, unsigned& code)
{
	for(unsigned i=0; i<N; ++i)
		if(names[i] && text==names[i])
		{
			code = i;
			return true;
		}
	return false;
}

/// Reads a name of the table into an enumeration; lexical_error naming the type otherwise.
template<typename E, std::size_t N>
void read_name(const ConversionBuffer& buf, const std::array<const char*, N>& names, const char* type_name, E& value)
{
	// Set by find_name on success; otherwise the throw comes before it is read, and value stays as
	// it was.
	unsigned code;
	if(!find_name(names, buf.get(), code))
		throw lexical_error(format("conversion of '%s' to %s", shorten_word(buf.get()), type_name));
	value = static_cast<E>(code);
}

/// The name of a code, or the type's hexadecimal fallback.
template<std::size_t N>
std::string code_name(const std::array<const char*, N>& names, unsigned code, const char* fallback)
{
	// The range is tested before the table is read. Key code 300 gets the fallback for lying past
	// the end, code 5 for having a null name.
	if(code<N && names[code])
		return names[code];
	return format(fallback, code);
}

// Button codes start at 1, so entry 0 is null: it prints as the fallback and no text reads as it.
constexpr std::array<const char*, 6> button_names = { nullptr, "LEFT", "MIDDLE", "RIGHT", "WHEEL_UP", "WHEEL_DOWN" };
constexpr std::array<const char*, 2> axis_names = { "X", "Y" };

} // namespace

unsigned key_to_sys(unsigned key)
{
	if(key>=key_tables.keysyms.size())
		throw std::invalid_argument("key_to_sys");
	// A code within the table that belongs to no key gives 0 here, not an exception.
	return key_tables.keysyms[key];
}

Key key_from_sys(unsigned keysym)
{
	// Pairs of (keysym, code), sorted by keysym on first use.
	static std::vector<std::pair<std::uint32_t, unsigned>> reverse;
	if(reverse.empty())
	{
		// Keys without a keysym are left out, so looking up 0 finds nothing and gives KEY_NONE.
		for(unsigned i=0; i<key_tables.keysyms.size(); ++i)
			if(key_tables.keysyms[i])
				reverse.emplace_back(key_tables.keysyms[i], i);
		std::sort(reverse.begin(), reverse.end());
	}

	// Code 0 makes this the smallest pair for the keysym, so the search lands on its first entry,
	// the lowest code. 0xFF0D finds KEY_ENTER, while 0x41, the capital A, is in no entry and gives
	// KEY_NONE.
	auto i = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(static_cast<std::uint32_t>(keysym), 0U));
	if(i!=reverse.end() && i->first==keysym)
		return static_cast<Key>(i->second);
	return KEY_NONE;
}

void operator<<(ConversionBuffer& buf, Key key)
{
	// Writes the table's own name, such as "PGUP", not the name X uses for the keysym.
	buf.set_result(code_name(key_tables.names, key, "Key(%#x)"));
}

void operator>>(const ConversionBuffer& buf, Key& key)
{
	read_name(buf, key_tables.names, "Key", key);
}

void operator<<(ConversionBuffer& buf, MouseButton button)
{
	buf.set_result(code_name(button_names, button, "MouseButton(%#x)"));
}

void operator>>(const ConversionBuffer& buf, MouseButton& button)
{
	read_name(buf, button_names, "MouseButton", button);
}

void operator<<(ConversionBuffer& buf, MouseAxis axis)
{
	buf.set_result(code_name(axis_names, axis, "MouseAxis(%#x)"));
}

void operator>>(const ConversionBuffer& buf, MouseAxis& axis)
{
	read_name(buf, axis_names, "MouseAxis", axis);
}

} // namespace Input
} // namespace Qor
