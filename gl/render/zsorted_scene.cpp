/*
 * Draws the visible renderables in depth order from a list kept for each camera. render fills an
 * empty list, update_depths marks visibility and computes signed depths, sort_visible gathers the
 * visible entries at the front, and drawing stops at the first hidden one. The lists hold plain
 * pointers to members of the scene, so add and remove have to keep them in step with it.
 */
#include "gl/render/zsorted_scene.h"
#include <utility>
#include "gl/geometry/bounding_sphere.h"
#include "gl/render/camera.h"
#include "gl/render/detail/renderable_set.h"
#include "gl/render/detail/view_depth.h"
#include "gl/render/renderer.h"

using namespace std;

namespace Qor {
namespace GL {

void ZSortedScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "ZSortedScene::add");
	if(!Internal::insert_by_address(renderables, r))
		return;
	// Sorted into place by each camera's next frame.
	for(auto& c: sort_cache)
		if(!c.second.empty())
			c.second.emplace_back(&r);
}

void ZSortedScene::remove(Renderable& r)
{
	if(Internal::erase_by_address(renderables, r))
		sort_cache.clear();
}

void ZSortedScene::render(Renderer& renderer, Tag tag)
{
	if(renderables.empty())
		return;

	const Camera* camera = renderer.get_camera();
	if(!camera)
	{
		// Without a camera there is neither frustum nor depth, so everything is drawn in address
		// order.
		for(Renderable* r: renderables)
			r->render(renderer, tag);
		return;
	}

	vector<SortedRenderable>& list = sort_cache[camera];
	if(list.empty())
	{
		list.reserve(renderables.size());
		for(Renderable* r: renderables)
			list.emplace_back(r);
	}

	update_depths(*camera, list);
	sort_visible(list);
	for(const SortedRenderable& e: list)
	{
		if(!e.in_frustum)
			break;
		e.renderable->render(renderer, tag);
	}
}

void ZSortedScene::update_depths(const Camera& camera, vector<SortedRenderable>& list) const
{
	// FRONT_TO_BACK gives 1 and BACK_TO_FRONT gives -1: depths 2 and 9 become -2 and -9, and the
	// farther one sorts first.
	const float sign = 1.0f-2.0f*static_cast<float>(order);
	// CLOSEST, CENTER and FURTHEST give -1, 0 and 1: a centre at depth 10 with radius 3 counts as
	// 7, 10 or 13.
	const float radius_factor = static_cast<float>(reference)-1.0f;
	for(SortedRenderable& e: list)
	{
		e.in_frustum = camera.is_in_frustum(*e.renderable);
		if(!e.in_frustum)
			continue;

		const Matrix* m = e.renderable->get_matrix();
		if(!m)
			e.depth = 0.0f;
		else if(const Geometry::BoundingSphere<float, 3>* bs = e.renderable->get_bounding_sphere())
			e.depth = (Internal::view_depth(camera, *m, bs->get_center())+radius_factor*bs->get_radius())*sign;
		else
			e.depth = Internal::view_depth(camera, *m, Vector3(0.0f, 0.0f, 0.0f))*sign;
	}
}

void ZSortedScene::sort_visible(vector<SortedRenderable>& list)
{
	// Visible entries gather at the front in ascending depth; equal depths keep last frame's order.
	size_t w = 0;
	for(size_t i=0; i<list.size(); ++i)
	{
		if(!list[i].in_frustum)
			continue;
		// The entry at w is either hidden or this very one, so the swap does not reorder visible
		// entries.
		swap(list[i], list[w]);
		for(size_t j=w; j>0 && list[j-1].depth>list[j].depth; --j)
			swap(list[j-1], list[j]);
		++w;
	}
}

} // namespace GL
} // namespace Qor
