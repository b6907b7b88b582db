#ifndef QOR_GL_RENDER_VIEW_H
#define QOR_GL_RENDER_VIEW_H

#include "core/non_copyable.h"

namespace Qor {
namespace GL {

class Camera;
class Framebuffer;
class Renderable;
class Renderer;

/// Renders a content renderable through a camera into a target.
class View: public NonCopyable
{
protected:
	Camera* camera = nullptr;
	Renderable* content = nullptr;
	/// Made by the first render without arguments.
	Renderer* renderer = nullptr;

	View() = default;

public:
	virtual ~View();

	/// The target's size by default.
	virtual unsigned get_width() const;
	virtual unsigned get_height() const;
	/// With the view's own renderer.
	virtual void render();
	/// Runs the content's frame set-up, render and finish.
	virtual void render(Renderer&);
	virtual const Framebuffer& get_target() const = 0;

	void set_camera(Camera* c) { camera = c; }
	void set_content(Renderable* c) { content = c; }
};

} // namespace GL
} // namespace Qor

#endif
