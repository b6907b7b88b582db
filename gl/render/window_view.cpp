/*
 * Ties a view to the size and buffers of a window. The constructor subscribes to the resize signal
 * and then applies the present size by hand, because the signal reports later changes. Each render
 * completes the base class's frame before it swaps the buffers.
 */
#include "gl/render/window_view.h"
#include "gl/device.h"
#include "gl/render/camera.h"
#include "graphics/gl_context.h"
#include "graphics/window.h"
#include "graphics/window_options.h"

namespace Qor {
namespace GL {

WindowView::WindowView(Graphics::Window& w):
	window(w),
	device(Device::get_current())
{
	// The sigc::trackable base disconnects this slot when the view is destroyed.
	window.signal_resize.connect(sigc::mem_fun(this, &WindowView::window_resized));
	window_resized(get_width(), get_height());
}

unsigned WindowView::get_width() const
{
	return window.get_options().width;
}

unsigned WindowView::get_height() const
{
	return window.get_options().height;
}

void WindowView::render(Renderer& r)
{
	View::render(r);
	device.get_context().swap_buffers();
}

void WindowView::window_resized(unsigned width, unsigned height)
{
	resize(width, height);
	// A minimised window has no shape to follow; the camera keeps its own.
	if(camera && width && height)
		camera->set_aspect_ratio(static_cast<float>(width)/static_cast<float>(height));
}

} // namespace GL
} // namespace Qor
