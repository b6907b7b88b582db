#ifndef QOR_TESTS_AL_AL_TEST_CONTEXT_H
#define QOR_TESTS_AL_AL_TEST_CONTEXT_H

#include <memory>
#include "al/context.h"
#include "al/device.h"

namespace QorTest {

/// The test process's OpenAL device with a current context, opened on first use.
class ALTestContext
{
private:
	Qor::AL::Device device;
	Qor::AL::Context context;

	ALTestContext(): context(device) { }

public:
	static ALTestContext& get()
	{
		static ALTestContext instance;
		return instance;
	}

	Qor::AL::Device& get_device() { return device; }
};

} // namespace QorTest

#endif
