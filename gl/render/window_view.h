#ifndef QOR_GL_RENDER_WINDOW_VIEW_H
#define QOR_GL_RENDER_WINDOW_VIEW_H

#include <sigc++/trackable.h>
#include "gl/backends/opengl/opengl_window_view.h"

namespace Qor {
namespace Graphics {
class Window;
}

namespace GL {

class Device;

/**
A view of a window: renders into the window system's framebuffer, follows the
window's size and presents each frame with a buffer swap.  The window must
outlive the view.
*/
class WindowView: public OpenGLWindowView, public sigc::trackable
{
private:
	Graphics::Window& window;
	Device& device;

public:
	/// Needs a current device, whose context presents the frames.
	explicit WindowView(Graphics::Window&);

	unsigned get_width() const override;
	unsigned get_height() const override;
	/// The view's frame, then the swap.
	void render(Renderer&) override;
	using View::render;

	/** The framebuffer takes the new size; so does the camera's aspect ratio,
	unless a side is zero (a minimised window). */
	void window_resized(unsigned width, unsigned height);
};

} // namespace GL
} // namespace Qor

#endif
