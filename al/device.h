#ifndef QOR_AL_DEVICE_H
#define QOR_AL_DEVICE_H

#include <string>

// The OpenAL device type, declared as its header does.
struct ALCdevice_struct;

namespace Qor {
namespace AL {

/// An open OpenAL output device.
class Device
{
private:
	ALCdevice_struct* dev = nullptr;

public:
	/// The default device; std::runtime_error "Couldn't get OpenAL device" when there is none.
	Device();
	explicit Device(const std::string& name);
	Device(Device&& other) noexcept;
	Device& operator=(Device&& other) noexcept;
	Device(const Device&) = delete;
	Device& operator=(const Device&) = delete;
	~Device();

	ALCdevice_struct* get_device() const { return dev; }
};

} // namespace AL
} // namespace Qor

#endif
