#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_WINDOW_VIEW_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_WINDOW_VIEW_H

#include "gl/framebuffer.h"
#include "gl/render/view.h"

namespace Qor {
namespace GL {

/// A view whose target is the window system's framebuffer; a frame ends with a buffer swap.
class OpenGLWindowView: public View
{
protected:
	Framebuffer sys_framebuf;

	OpenGLWindowView();

public:
	const Framebuffer& get_target() const override { return sys_framebuf; }
	/// The view's content, then the swap of the current device's context.
	void render(Renderer&) override;
	using View::render;

	/// The window's new size, for clipping viewport and scissor.
	void resize(unsigned width, unsigned height);
	/// 0 for no wait for vertical blank, 1 for one.
	void set_swap_interval(std::uint8_t interval);
};

} // namespace GL
} // namespace Qor

#endif
