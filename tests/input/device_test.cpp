/*
 * Checks how an input device stores button and axis state and reports changes through its signals.
 * A small subclass makes the setters public, so the tests can change state directly and compare
 * what the connected slots collected. Slots return a bool that decides whether emission goes on.
 * The last test covers the registry that maps device types to text and back.
 */
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include <sigc++/connection.h>
#include "core/exceptions.h"
#include "input/device.h"

using namespace Qor;
using namespace Qor::Input;

namespace {

class TestDevice: public Device
{
public:
	// The base constructor is given just the type, so the name that find_subdevice compares is set
	// here.
	TestDevice(): Device(MOUSE) { name = "Test"; }

	using Device::set_axis_value;
	using Device::set_button_state;
};

} // namespace

TEST(DeviceTest, ButtonsGrowAndEmitOnlyOnChange)
{
	TestDevice dev;
	std::vector<int> events;
	// Presses are stored as positive and releases as negative numbers, so one list keeps their
	// relative order.
	dev.signal_button_press.connect([&](unsigned b){ events.push_back(b); return false; });
	dev.signal_button_release.connect([&](unsigned b){ events.push_back(-int(b)); return false; });

	// A button that was never set, however high its number, reads as released.
	EXPECT_FALSE(dev.get_button_state(1000));
	dev.set_button_state(300, true, true);
	dev.set_button_state(300, true, true);
	EXPECT_TRUE(dev.get_button_state(300));
	EXPECT_FALSE(dev.get_button_state(299));
	// Button 2 is already up, so this emits nothing. The silent release of 300 still changes the
	// state, which makes the next press a change again: 300, 300, -300.
	dev.set_button_state(2, false, true);
	dev.set_button_state(300, false, false);
	dev.set_button_state(300, true, true);
	dev.set_button_state(300, false, true);
	EXPECT_EQ(events, (std::vector<int>{ 300, 300, -300 }));
}

TEST(DeviceTest, AxesEmitValueAndChange)
{
	TestDevice dev;
	std::vector<std::pair<float, float>> events;
	dev.signal_axis_motion.connect([&](unsigned a, float v, float d){ EXPECT_EQ(a, 1u); events.emplace_back(v, d); return false; });

	EXPECT_EQ(dev.get_axis_value(5), 0.0f);
	dev.set_axis_value(1, 2.5f, true);
	dev.set_axis_value(1, 2.5f, true);
	dev.set_axis_value(1, 1.0f, true);
	ASSERT_EQ(events.size(), 2u);
	// The last argument is the new value minus the old: 2.5-0 = 2.5, then 1-2.5 = -1.5. The
	// repeated 2.5 emits nothing.
	EXPECT_EQ(events[0], std::make_pair(2.5f, 2.5f));
	EXPECT_EQ(events[1], std::make_pair(1.0f, -1.5f));

	// NaN is unequal even to itself, so both calls count as changes and the total goes from 2 to
	// 4.
	dev.set_axis_value(1, NAN, true);
	dev.set_axis_value(1, NAN, true);
	EXPECT_EQ(events.size(), 4u);
}

TEST(DeviceTest, FirstSlotReturningTrueStopsEmission)
{
	TestDevice dev;
	std::vector<int> called;
	dev.signal_button_press.connect([&](unsigned){ called.push_back(1); return false; });
	sigc::connection blocked = dev.signal_button_press.connect([&](unsigned){ called.push_back(2); return true; });
	dev.signal_button_press.connect([&](unsigned){ called.push_back(3); return true; });
	dev.signal_button_press.connect([&](unsigned){ called.push_back(4); return false; });

	EXPECT_TRUE(dev.signal_button_press.emit(0));
	EXPECT_EQ(called, (std::vector<int>{ 1, 2 }));
	// A blocked slot is skipped, so emission reaches slot 3, whose true ends it before slot 4.
	blocked.block();
	called.clear();
	EXPECT_TRUE(dev.signal_button_press.emit(0));
	EXPECT_EQ(called, (std::vector<int>{ 1, 3 }));
	// Without any slot the result is false.
	EXPECT_FALSE(dev.signal_button_release.emit(0));
}

TEST(DeviceTest, SubdevicesAndNames)
{
	TestDevice dev;
	EXPECT_EQ(dev.find_subdevice(MOUSE, 0), &dev);
	EXPECT_EQ(dev.find_subdevice(MOUSE, 1), nullptr);
	EXPECT_EQ(dev.find_subdevice(KEYBOARD, 0), nullptr);
	EXPECT_EQ(dev.find_subdevice("Test"), &dev);
	EXPECT_EQ(dev.find_subdevice("test"), nullptr);
	EXPECT_EQ(dev.get_button_name(3), "Button 3");
	EXPECT_EQ(dev.get_axis_name(0), "Axis 0");
}

// One test: the registry and its counter are process-wide.
TEST(DeviceTest, DeviceTypeRegistryAndText)
{
	EXPECT_EQ(lexical_cast<std::string>(TOUCH_SURFACE), "TOUCH_SURFACE");
	EXPECT_EQ(lexical_cast<DeviceType>("GAME_CONTROLLER"), GAME_CONTROLLER);
	EXPECT_EQ(lexical_cast<std::string>(static_cast<DeviceType>(7)), "DeviceType(0x7)");

	DeviceType pen = register_device_type("PEN");
	EXPECT_EQ(pen, 6u);
	EXPECT_THROW(register_device_type("PEN"), key_error);
	// The refused duplicate uses up a number too: PEN is 6, so WHEEL becomes 8 and not 7.
	EXPECT_EQ(register_device_type("WHEEL"), 8u);
	EXPECT_EQ(lexical_cast<std::string>(pen), "PEN");
	EXPECT_EQ(lexical_cast<DeviceType>("WHEEL"), 8u);
	try
	{
		lexical_cast<DeviceType>("keyboard");
		ADD_FAILURE();
	}
	catch(const lexical_error& e)
	{
		EXPECT_STREQ(e.what(), "conversion of 'keyboard' to DeviceType");
	}
}
