#include "gl/backends/opengl/opengl_device.h"

namespace Qor {
namespace GL {

OpenGLDevice::OpenGLDevice(Graphics::Window &window, const Graphics::GLOptions &options):
	context(window, options)
{
	// Without swap control the lookup may still hand out a pointer that crashes when called.
	if(context.has_swap_control())
		context.set_swap_interval(1);
}

Graphics::GLOptions OpenGLDevice::create_default_options()
{
	Graphics::GLOptions options;
	options.alpha = false;
	options.stencil = false;
	options.doublebuffer = true;
	options.multisample = 0;
	options.forward_compatible = false;
	options.core_profile = true;
	options.gl_version.major = Graphics::GLOptions::LATEST;
	options.gl_version.minor = 0;
	return options;
}

} // namespace GL
} // namespace Qor
