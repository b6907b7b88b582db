#ifndef QOR_GL_DEVICE_H
#define QOR_GL_DEVICE_H

#include "gl/backends/opengl/opengl_device.h"
#include "gl/device_info.h"
#include "gl/version.h"

namespace Qor {
namespace GL {

/**
The GL device of a window: it owns the window's GL context and knows the
driver's API, versions, limits and shading-language features.  A device
becomes the current device when it is constructed and stays so until it is
destroyed or another device is constructed.
*/
class Device: public OpenGLDevice
{
private:
	DeviceInfo info;

	static Device *current;

public:
	/** A device with create_default_options. */
	explicit Device(Graphics::Window &);
	/** Creates the context, becomes current and detects what the driver
	offers.  A failure leaves no current device. */
	Device(Graphics::Window &, const Graphics::GLOptions &);
	~Device();

	/** The current device; invalid_operation "no current device" without one. */
	static Device &get_current();
	/** Whether a device is current; data loaded without one is checked against it later. */
	static bool has_current() { return current; }

	const DeviceInfo &get_info() const { return info; }
	Graphics::GLContext &get_context() { return context; }

private:
	void fill_info();
	void detect_api_version();
	void detect_limits();
	void fill_glsl_features();
};

/** The driver's GLSL version, lowered to QORGL_FORCE_GLSL_VERSION when that
is lower.  Detected at the first call and kept for the process; needs a
current context.  std::runtime_error "GLSL version not available" when the
driver has no version text. */
const Version &get_glsl_version();

} // namespace GL
} // namespace Qor

#endif
