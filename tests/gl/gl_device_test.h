#ifndef QOR_TESTS_GL_GL_DEVICE_TEST_H
#define QOR_TESTS_GL_GL_DEVICE_TEST_H

#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "gl/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QorTest {

/** A GL device on a small window of the test's X server; the driver must
have recorded no GL error when the test ends. */
class CheckedGLDeviceTest: public testing::Test
{
protected:
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 64, 64};
	Qor::GL::Device device{window};

	void TearDown() override;
};

/** What the driver holds for the buffer object id, read through a binding
of its own, so that the buffer classes' binding records stay valid. */
struct BufferContents
{
	std::int64_t size = 0;
	bool mapped = false;
	std::vector<unsigned char> bytes;
};

BufferContents read_buffer(std::uint32_t id);

} // namespace QorTest

#endif
