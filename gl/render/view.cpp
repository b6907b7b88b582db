/*
 * Wraps a content renderable in the renderer calls that a frame needs. The state is saved, the
 * target and camera are set, and the content then goes through its own set-up, render and finish
 * before the state is restored. The render without arguments passes a renderer of its own to the
 * virtual overload, so a subclass that overrides the latter affects both.
 */
#include "gl/render/view.h"
#include "gl/framebuffer.h"
#include "gl/render/camera.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"

namespace Qor {
namespace GL {

View::View() = default;

View::~View() = default;

unsigned View::get_width() const
{
	return get_target().get_width();
}

unsigned View::get_height() const
{
	return get_target().get_height();
}

void View::set_camera(Camera* c)
{
	camera = c;
	unsigned width = get_width();
	unsigned height = get_height();
	// A target without area (a minimised window) leaves the camera's shape alone.
	if(camera && width && height)
		camera->set_aspect_ratio(static_cast<float>(width)/static_cast<float>(height));
}

void View::render()
{
	if(!renderer)
		renderer = std::make_unique<Renderer>();
	render(*renderer);
}

void View::render(Renderer& r)
{
	// Noted before begin, since is_begun could not tell afterwards whose frame it is; a nested
	// view leaves end to the outer one.
	bool own_frame = !r.is_begun();
	if(own_frame)
		r.begin();
	if(content)
	{
		r.push_state();
		r.set_framebuffer(&get_target(), false);
		if(camera)
			r.set_camera(*camera);
		content->setup_frame(r);
		content->render(r, Tag());
		content->finish_frame();
		r.pop_state();
	}
	if(own_frame)
		r.end();
}

} // namespace GL
} // namespace Qor
