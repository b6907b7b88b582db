/*
 * Checks the tables that tie key codes to X11 keysyms and to text. The keysym table is compared
 * with libX11's own names and must be reversible, and each code from 0 to 255 is converted to text
 * and, where it has a name, back again. Further tests cover lookups outside the tables and the
 * exact messages for text that is refused.
 */
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include "core/lexical_cast.h"
#include "input/key.h"

using namespace Qor;
using namespace Qor::Input;

namespace {

// libX11's names of the keysyms, in ascending key code order.
const char* const x_names =
	"BackSpace Tab Return Escape space plus comma minus period slash "
	"0 1 2 3 4 5 6 7 8 9 semicolon less equal "
	"a b c d e f g h i j k l m n o p q r s t u v w x y z bracketleft backslash bracketright grave "
	"adiaeresis odiaeresis udiaeresis aring "
	"Left Right Up Down Home End Prior Next Insert Delete "
	"F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 "
	"Shift_L Shift_R Control_L Control_R Alt_L Alt_R Super_L Super_R Caps_Lock Scroll_Lock Num_Lock "
	"KP_0 KP_1 KP_2 KP_3 KP_4 KP_5 KP_6 KP_7 KP_8 KP_9 KP_Add KP_Subtract KP_Multiply KP_Divide KP_Separator "
	"Pause Print Menu XF86AudioRaiseVolume XF86AudioLowerVolume";

} // namespace

// Walks the codes upwards and reads one expected name for each code that has a keysym. A code that
// gains a keysym therefore needs its X11 name at the matching place in x_names.
TEST(KeyTest, KeysymsAreTheOnesLibX11Names)
{
	std::istringstream expected(x_names);
	std::set<unsigned> keysyms;
	for(unsigned code=0; code<256; ++code)
	{
		unsigned keysym = key_to_sys(code);
		if(!keysym)
			continue;
		std::string name;
		ASSERT_TRUE(expected>>name) << "extra keysym for code " << code;
		const char* x_name = XKeysymToString(keysym);
		// A null pointer must stop the test here, as the next comparison reads the string.
		ASSERT_NE(x_name, nullptr) << code;
		EXPECT_EQ(x_name, name) << "code " << code;
		EXPECT_EQ(key_from_sys(keysym), code) << name;
		// insert reports false for a keysym seen before, so no two codes may share one.
		EXPECT_TRUE(keysyms.insert(keysym).second) << name;
	}
	std::string rest;
	// Names left over mean that a code lost its keysym.
	EXPECT_FALSE(expected>>rest) << "no code for " << rest;
	EXPECT_EQ(keysyms.size(), 110u);
}

TEST(KeyTest, KeysymLookupEdges)
{
	EXPECT_EQ(key_from_sys(0x61), KEY_A);
	// Keysyms tell the cases apart: 0x61 is the small a, which has a code, and 0x41 the capital A,
	// which has none.
	EXPECT_EQ(key_from_sys(0x41), KEY_NONE);
	EXPECT_EQ(key_from_sys(0xFF0D), KEY_ENTER);
	EXPECT_EQ(key_from_sys(0xFF8D), KEY_NONE);
	EXPECT_EQ(key_from_sys(0), KEY_NONE);
	EXPECT_EQ(key_from_sys(0xFFFFFFFF), KEY_NONE);
	// Codes in range but without a keysym give 0, while 256 is out of range and throws.
	for(unsigned code: { 0u, 39u, 227u, 255u })
		EXPECT_EQ(key_to_sys(code), 0u) << code;
	EXPECT_THROW(key_to_sys(256), std::invalid_argument);
}

TEST(KeyTest, EveryNameReadsBackAsItsCode)
{
	unsigned n_named = 0;
	for(unsigned code=0; code<256; ++code)
	{
		std::string text = lexical_cast<std::string>(static_cast<Key>(code));
		// The prefix marks a code without a name. Such text is for display and does not convert
		// back.
		if(text.compare(0, 4, "Key(")==0)
		{
			EXPECT_EQ(text, format("Key(%#x)", code));
			EXPECT_THROW(lexical_cast<Key>(text), lexical_error) << text;
			continue;
		}
		++n_named;
		EXPECT_EQ(lexical_cast<Key>(text), code) << text;
	}
	// There are 113 names but 110 keysyms, so at least three named codes have no keysym.
	EXPECT_EQ(n_named, 113u);
}

TEST(KeyTest, TextConversions)
{
	EXPECT_EQ(lexical_cast<std::string>(KEY_KP_ADD), "KP_ADD");
	EXPECT_EQ(lexical_cast<std::string>(static_cast<Key>(230)), "Key(0xe6)");
	EXPECT_EQ(format("%s and %s", KEY_ENTER, KEY_0), "ENTER and 0");
	// The %#x format writes zero without a prefix, hence MouseButton(0) here but MouseAxis(0x2)
	// below.
	EXPECT_EQ(lexical_cast<std::string>(static_cast<MouseButton>(0)), "MouseButton(0)");
	EXPECT_EQ(lexical_cast<std::string>(MOUSE_WHEEL_UP), "WHEEL_UP");
	EXPECT_EQ(lexical_cast<std::string>(static_cast<MouseAxis>(2)), "MouseAxis(0x2)");
	EXPECT_EQ(lexical_cast<MouseButton>("WHEEL_DOWN"), MOUSE_WHEEL_DOWN);
	EXPECT_EQ(lexical_cast<MouseAxis>("Y"), MOUSE_Y_AXIS);

	struct Refused { std::string text; std::string message; };
	auto key = [](const std::string& t){ lexical_cast<Key>(t); };
	auto button = [](const std::string& t){ lexical_cast<MouseButton>(t); };
	auto axis = [](const std::string& t){ lexical_cast<MouseAxis>(t); };
	// Each entry pairs a conversion with text it must refuse: matching is exact in case and
	// spaces, and empty text is an error.
	const std::pair<std::function<void(const std::string&)>, Refused> refused[] =
	{
		{ key, { "kp_add", "conversion of 'kp_add' to Key" } },
		{ key, { " A", "conversion of ' A' to Key" } },
		{ key, { "", "conversion of '' to Key" } },
		{ button, { "MouseButton(0)", "conversion of 'MouseButton(0)' to MouseButton" } },
		{ button, { "left", "conversion of 'left' to MouseButton" } },
		{ axis, { "Z", "conversion of 'Z' to MouseAxis" } },
		{ axis, { "x", "conversion of 'x' to MouseAxis" } }
	};
	for(const auto& r: refused)
	{
		try
		{
			r.first(r.second.text);
			ADD_FAILURE() << r.second.text;
		}
		catch(const lexical_error& e)
		{
			EXPECT_EQ(e.what(), r.second.message);
		}
	}
}
