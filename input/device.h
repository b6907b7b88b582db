#ifndef QOR_INPUT_DEVICE_H
#define QOR_INPUT_DEVICE_H

#include <string>
#include <vector>
#include <sigc++/signal.h>
#include "core/non_copyable.h"

namespace Qor {

class ConversionBuffer;

namespace Input {

enum DeviceType: unsigned
{
	UNSPECIFIED = 0,
	KEYBOARD = 1,
	MOUSE = 2,
	TOUCH_SURFACE = 3,
	GAME_CONTROLLER = 4
};

/// Emission rule of input signals: slots run in connection order until one returns true.
struct StopAtTrue
{
	typedef bool result_type;

	template<typename I>
	bool operator()(I first, I last) const
	{
		for(; first!=last; ++first)
			if(*first)
				return true;
		return false;
	}
};

/// An input device: button and axis states and signals for their changes.
class Device: private NonCopyable
{
public:
	sigc::signal<bool, unsigned>::accumulated<StopAtTrue> signal_button_press;
	sigc::signal<bool, unsigned>::accumulated<StopAtTrue> signal_button_release;
	/// Axis index, new value and the change from the old value.
	sigc::signal<bool, unsigned, float, float>::accumulated<StopAtTrue> signal_axis_motion;

protected:
	DeviceType type;
	std::string name;
	std::vector<unsigned char> buttons;
	std::vector<float> axes;

	explicit Device(DeviceType type);

public:
	virtual ~Device() = default;

	/// This device when it is of the type and index is 0.
	virtual Device* find_subdevice(DeviceType type, unsigned index);

	/// This device when its name is exactly the given one.
	virtual Device* find_subdevice(const std::string& name);

	virtual std::string get_button_name(unsigned button) const;
	virtual std::string get_axis_name(unsigned axis) const;

	DeviceType get_type() const { return type; }
	const std::string& get_name() const { return name; }

	bool get_button_state(unsigned button) const;
	float get_axis_value(unsigned axis) const;

protected:
	/// Stores a button state, growing the table as needed; a change emits when emit is true.
	void set_button_state(unsigned button, bool state, bool emit);

	/// Stores an axis value, growing the table as needed; a change (NaN always is one) emits when emit is true.
	void set_axis_value(unsigned axis, float value, bool emit);
};

/// Adds a named device type with the next free code; Qor::key_error when the name exists.
DeviceType register_device_type(const char* name);

void operator<<(ConversionBuffer& buf, DeviceType type);
void operator>>(const ConversionBuffer& buf, DeviceType& type);

} // namespace Input
} // namespace Qor

#endif
