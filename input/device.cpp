/*
 * Keeps the button and axis tables of an input device and converts device types to and from text.
 * Derived classes feed changes through the two setters, which store the new state before emitting,
 * so a slot that queries the device sees the new value. Types added at run time live in a registry
 * shared by the text conversions.
 */
#include "input/device.h"
#include <map>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace Input {

namespace {

// Indexed by DeviceType, so the order must match the enumeration.
const char* const type_names[] = { "UNSPECIFIED", "KEYBOARD", "MOUSE", "TOUCH_SURFACE", "GAME_CONTROLLER" };

std::map<std::string, unsigned>& device_type_registry()
{
	// Built on first call, so registration works even from static initialisers of other source
	// files.
	static std::map<std::string, unsigned> registry;
	return registry;
}

} // namespace

Device::Device(DeviceType t):
	type(t)
{ }

Device* Device::find_subdevice(DeviceType t, unsigned index)
{
	return (t==type && index==0 ? this : nullptr);
}

Device* Device::find_subdevice(const std::string& n)
{
	return (n==name ? this : nullptr);
}

std::string Device::get_button_name(unsigned button) const
{
	return format("Button %d", button);
}

std::string Device::get_axis_name(unsigned axis) const
{
	return format("Axis %d", axis);
}

bool Device::get_button_state(unsigned button) const
{
	return button<buttons.size() && buttons[button];
}

float Device::get_axis_value(unsigned axis) const
{
	return (axis<axes.size() ? axes[axis] : 0.0f);
}

void Device::set_button_state(unsigned button, bool state, bool emit)
{
	// Setting button 5 on an empty table grows it to 6 entries; the new ones count as released, so
	// a release of an unknown button emits nothing.
	if(button>=buttons.size())
		buttons.resize(button+1, 0);
	if(static_cast<bool>(buttons[button])==state)
		return;

	buttons[button] = state;
	if(emit)
	{
		if(state)
			signal_button_press.emit(button);
		else
			signal_button_release.emit(button);
	}
}

void Device::set_axis_value(unsigned axis, float value, bool emit)
{
	if(axis>=axes.size())
		axes.resize(axis+1, 0.0f);
	float old = axes[axis];
	// NaN compares unequal to everything, so it always counts as a change.
	if(old==value)
		return;

	axes[axis] = value;
	if(emit)
		signal_axis_motion.emit(axis, value, value-old);
}

DeviceType register_device_type(const char* name)
{
	static unsigned next_code = 6;
	// The code is taken before the name is checked, so a duplicate name uses one up too.
	unsigned code = next_code++;
	if(!device_type_registry().emplace(name, code).second)
		throw key_error(std::string(name));
	return static_cast<DeviceType>(code);
}

void operator<<(ConversionBuffer& buf, DeviceType type)
{
	if(type<=GAME_CONTROLLER)
		return buf.set_result(type_names[type]);
	// The registry is keyed by name, so finding a code takes a walk through it.
	for(const auto& entry: device_type_registry())
		if(entry.second==type)
			return buf.set_result(entry.first);
	buf.set_result(format("DeviceType(%#x)", static_cast<unsigned>(type)));
}

void operator>>(const ConversionBuffer& buf, DeviceType& type)
{
	const std::string& text = buf.get();
	for(unsigned i=0; i<=GAME_CONTROLLER; ++i)
		if(text==type_names[i])
		{
			type = static_cast<DeviceType>(i);
			return;
		}

	// Reached when no built-in name matched; on failure the exception leaves type unchanged.
	auto i = device_type_registry().find(text);
	if(i==device_type_registry().end())
		throw lexical_error(format("conversion of '%s' to DeviceType", shorten_word(text)));
	type = static_cast<DeviceType>(i->second);
}

} // namespace Input
} // namespace Qor
