/*
 * Creates an OpenAL context on an open Device, makes it current and destroys it with the object; a
 * move leaves null behind.
 */
#include "al/context.h"
#include <stdexcept>
#include <utility>
#include <AL/alc.h>
#include "al/device.h"

namespace Qor {
namespace AL {

Context::Context(Device& device):
	context(alcCreateContext(device.get_device(), nullptr))
{
	if(!context)
		throw std::runtime_error("Couldn't create OpenAL context");
	// OpenAL's source and buffer calls act on the current context, so they need this first.
	alcMakeContextCurrent(context);
}

Context::Context(Context&& other) noexcept:
	context(std::exchange(other.context, nullptr))
{ }

Context& Context::operator=(Context&& other) noexcept
{
	if(this!=&other)
	{
		if(context)
			alcDestroyContext(context);
		context = std::exchange(other.context, nullptr);
	}
	return *this;
}

Context::~Context()
{
	if(context)
		alcDestroyContext(context);
}

} // namespace AL
} // namespace Qor
