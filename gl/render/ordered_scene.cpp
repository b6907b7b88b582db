#include "gl/render/ordered_scene.h"
#include <algorithm>
#include "gl/render/camera.h"
#include "gl/render/detail/renderable_set.h"
#include "gl/render/renderer.h"

using namespace std;

namespace Qor {
namespace GL {

void OrderedScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::add");
	renderables.push_back(&r);
}

void OrderedScene::remove(Renderable& r)
{
	renderables.erase(std::remove(renderables.begin(), renderables.end(), &r), renderables.end());
}

void OrderedScene::prepend(Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::prepend");
	insert_at(renderables.begin(), r);
}

void OrderedScene::insert(unsigned index, Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::insert");
	insert_at(renderables.begin()+min<size_t>(index, renderables.size()), r);
}

void OrderedScene::insert_before(Renderable& pos, Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::insert_before");
	insert_at(find(renderables.begin(), renderables.end(), &pos), r);
}

void OrderedScene::insert_at(vector<Renderable*>::iterator i, Renderable& r)
{
	renderables.insert(i, &r);
}

void OrderedScene::setup_frame(Renderer& renderer)
{
	for(Renderable* r: renderables)
		r->setup_frame(renderer);
}

void OrderedScene::finish_frame()
{
	for(Renderable* r: renderables)
		r->finish_frame();
}

void OrderedScene::render(Renderer& renderer, Tag tag)
{
	const Camera* camera = renderer.get_camera();
	for(Renderable* r: renderables)
		if(!camera || camera->is_in_frustum(*r))
			r->render(renderer, tag);
}

} // namespace GL
} // namespace Qor
