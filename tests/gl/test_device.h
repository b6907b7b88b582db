#ifndef QOR_TESTS_GL_TEST_DEVICE_H
#define QOR_TESTS_GL_TEST_DEVICE_H

#include <gtest/gtest.h>

namespace Qor {
namespace GL {
class Device;
}
}

namespace QorTest {

/** The process's one window and GL device on the test's X server, made at
first use and kept until exit. */
Qor::GL::Device& test_device();

/// Tests that need the GL device current.
class DeviceTest: public testing::Test
{
protected:
	void SetUp() override { test_device(); }
};

} // namespace QorTest

#endif
