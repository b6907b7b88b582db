#ifndef QOR_GL_RENDER_VIEW_H
#define QOR_GL_RENDER_VIEW_H

#include <memory>
#include "core/non_copyable.h"

namespace Qor {
namespace GL {

class Camera;
class Framebuffer;
class Renderable;
class Renderer;

/**
Where a frame begins: renders a content renderable through a camera into a
target.  Begins and ends the frame itself unless the renderer is already in
one, so a view drawn from another view's content shares that frame.
*/
class View: public NonCopyable
{
protected:
	Camera* camera = nullptr;
	Renderable* content = nullptr;
	/// Made by the first render without arguments.
	std::unique_ptr<Renderer> renderer;

	View();

public:
	virtual ~View();

	/// The target's size by default.
	virtual unsigned get_width() const;
	virtual unsigned get_height() const;
	/// With the view's own renderer.
	virtual void render();
	/// Runs the content's frame set-up, render and finish into the target.
	virtual void render(Renderer&);
	virtual const Framebuffer& get_target() const = 0;

	/// Sizes the camera's aspect ratio to the view; null leaves every camera alone.
	void set_camera(Camera*);
	void set_content(Renderable* c) { content = c; }
	Camera* get_camera() const { return camera; }
	Renderable* get_content() const { return content; }
};

} // namespace GL
} // namespace Qor

#endif
