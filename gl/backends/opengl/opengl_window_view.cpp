/*
 * Draws a view and then swaps buffers, both rendering and the swap interval going to whichever
 * device is current, so the window's own device must be current for them.
 */
#include "gl/backends/opengl/opengl_window_view.h"
#include "gl/device.h"

namespace Qor {
namespace GL {

OpenGLWindowView::OpenGLWindowView():
	sys_framebuf(Framebuffer::system())
{ }

void OpenGLWindowView::render(Renderer& r)
{
	View::render(r);
	Device::get_current().get_context().swap_buffers();
}

void OpenGLWindowView::resize(unsigned width, unsigned height)
{
	sys_framebuf.resize_system(width, height);
}

void OpenGLWindowView::set_swap_interval(std::uint8_t interval)
{
	Device::get_current().get_context().set_swap_interval(interval);
}

} // namespace GL
} // namespace Qor
