#ifndef QOR_TESTS_GL_GL_DEVICE_FIXTURE_H
#define QOR_TESTS_GL_GL_DEVICE_FIXTURE_H

#include <gtest/gtest.h>
#include "gl/backends/opengl/extension.h"
#include "gl/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QorTest {

/// A shown 64x64 window with its GL device, current for the test.
class GLDeviceTest: public testing::Test
{
protected:
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 64, 64};
	Qor::GL::Device device{window};

	GLDeviceTest() { window.show(); }
};

/// An entry point looked up directly, so that disabled extension units do not hide it.
template<typename F>
F gl_proc(const char* name)
{
	return reinterpret_cast<F>(Qor::GL::get_proc_address(name));
}

} // namespace QorTest

#endif
