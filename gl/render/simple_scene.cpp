#include "gl/render/simple_scene.h"
#include "gl/render/camera.h"
#include "gl/render/detail/renderable_set.h"
#include "gl/render/renderer.h"

namespace Qor {
namespace GL {

void SimpleScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "SimpleScene::add");
	Internal::insert_by_address(renderables, r);
}

void SimpleScene::remove(Renderable& r)
{
	Internal::erase_by_address(renderables, r);
}

void SimpleScene::setup_frame(Renderer& renderer)
{
	for(Renderable* r: renderables)
		r->setup_frame(renderer);
}

void SimpleScene::finish_frame()
{
	for(Renderable* r: renderables)
		r->finish_frame();
}

void SimpleScene::render(Renderer& renderer, Tag tag)
{
	const Camera* camera = renderer.get_camera();
	for(Renderable* r: renderables)
		if(!camera || camera->is_in_frustum(*r))
			r->render(renderer, tag);
}

} // namespace GL
} // namespace Qor
