/*
 * Opens an OpenAL output device, by name or the default one, and closes it with the object; a move
 * leaves null behind, so that a handle is closed once.
 */
#include "al/device.h"
#include <stdexcept>
#include <utility>
#include <AL/alc.h>

namespace Qor {
namespace AL {

namespace {

ALCdevice* open_device(const char* name)
{
	ALCdevice* dev = alcOpenDevice(name);
	if(!dev)
		throw std::runtime_error("Couldn't get OpenAL device");
	return dev;
}

} // namespace

// A null name asks OpenAL for its default device.
Device::Device():
	dev(open_device(nullptr))
{ }

Device::Device(const std::string& name):
	dev(open_device(name.c_str()))
{ }

Device::Device(Device&& other) noexcept:
	dev(std::exchange(other.dev, nullptr))
{ }

Device& Device::operator=(Device&& other) noexcept
{
	if(this!=&other)
	{
		if(dev)
			alcCloseDevice(dev);
		dev = std::exchange(other.dev, nullptr);
	}
	return *this;
}

Device::~Device()
{
	if(dev)
		alcCloseDevice(dev);
}

} // namespace AL
} // namespace Qor
