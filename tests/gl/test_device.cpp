/*
 * Hands every GL test the same device: a function-local static builds display, 64x64 window and
 * device in that order.
 */
#include "tests/gl/test_device.h"
#include "gl/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QorTest {

namespace {

struct TestDevice
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 64, 64};
	Qor::GL::Device device{window};
};

} // namespace

Qor::GL::Device& test_device()
{
	static TestDevice dev;
	return dev.device;
}

} // namespace QorTest
