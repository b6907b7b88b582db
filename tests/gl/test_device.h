#ifndef QOR_TESTS_GL_TEST_DEVICE_H
#define QOR_TESTS_GL_TEST_DEVICE_H

namespace Qor {
namespace GL {
class Device;
}
}

namespace QorTest {

/** The process's one window and GL device on the test's X server, made at
first use and kept until exit. */
Qor::GL::Device& test_device();

} // namespace QorTest

#endif
