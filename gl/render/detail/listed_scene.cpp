/*
 * Passes each step of a frame on to the listed renderables; only drawing is culled, so entries
 * outside the frustum are still set up and finished.
 */
#include "gl/render/detail/listed_scene.h"
#include "gl/render/camera.h"
#include "gl/render/renderer.h"

namespace Qor {
namespace GL {
namespace Internal {

void ListedScene::setup_frame(Renderer& renderer)
{
	for(Renderable* r: renderables)
		r->setup_frame(renderer);
}

void ListedScene::finish_frame()
{
	for(Renderable* r: renderables)
		r->finish_frame();
}

void ListedScene::render(Renderer& renderer, Tag tag)
{
	// Without a camera nothing is culled.
	const Camera* camera = renderer.get_camera();
	for(Renderable* r: renderables)
		if(!camera || camera->is_in_frustum(*r))
			r->render(renderer, tag);
}

} // namespace Internal
} // namespace GL
} // namespace Qor
