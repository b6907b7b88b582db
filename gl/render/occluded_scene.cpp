/*
 * Draws the large renderables first, so that their depth can hide others, and tests the rest with
 * occlusion queries. draw_occluders sets each entry's flags; partition_visible then moves the
 * entries in the frustum to the front, and the later loops stop at the first one outside. An
 * entry's index in the cache is also its query's index, so the cache must keep its order from
 * draw_proxies to draw_queried.
 */
#include "gl/render/occluded_scene.h"
#include <cmath>
#include <utility>
#include "gl/geometry/bounding_sphere.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/render/camera.h"
#include "gl/render/detail/renderable_set.h"
#include "gl/render/detail/state_push.h"
#include "gl/render/detail/view_depth.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"

using namespace std;

namespace Qor {
namespace GL {

OccludedScene::OccludedScene():
	queries(OCCLUSION_QUERY, 0)
{
	Resources& res = Resources::get_global();
	occluder_mesh = &res.get<Mesh>("_occluder.mesh");
	occluder_shader = &res.get<Program>("occluder.glsl.shader");
	occluder_blend.write_mask = ColorWriteMask::NONE;
	occluder_depth_test.enabled = true;
	occluder_depth_test.compare = LEQUAL;
	// Proxies are tested against the depth already drawn but leave none of their own, so one proxy
	// cannot hide another.
	occluder_depth_test.write = false;
}

void OccludedScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "OccludedScene::add");
	if(Internal::insert_by_address(renderables, r))
		cache_dirty = true;
}

void OccludedScene::remove(Renderable& r)
{
	if(Internal::erase_by_address(renderables, r))
		cache_dirty = true;
}

void OccludedScene::refresh_cache()
{
	if(!cache_dirty)
		return;
	if(queries.get_size()<renderables.size())
		queries.resize(renderables.size());
	cache.clear();
	for(Renderable* r: renderables)
		cache.emplace_back(r);
	cache_dirty = false;
}

void OccludedScene::setup_frame(Renderer& renderer)
{
	refresh_cache();
	for(const OccludedRenderable& e: cache)
		e.renderable->setup_frame(renderer);
}

void OccludedScene::finish_frame()
{
	// A renderable removed since setup_frame may be gone already.
	refresh_cache();
	for(const OccludedRenderable& e: cache)
		e.renderable->finish_frame();
}

void OccludedScene::render(Renderer& renderer, Tag tag)
{
	if(renderables.empty())
		return;

	refresh_cache();
	if(!renderer.get_camera())
	{
		for(const OccludedRenderable& e: cache)
			e.renderable->render(renderer, tag);
		return;
	}

	draw_occluders(renderer, tag);
	partition_visible();
	draw_proxies(renderer);
	draw_queried(renderer, tag);
}

void OccludedScene::draw_occluders(Renderer& renderer, Tag tag)
{
	const Camera& camera = *renderer.get_camera();
	const float near_clip = camera.get_near_clip();
	// Height of the view at unit distance.
	const float unit_height = 2.0f*tan(0.5f*camera.get_field_of_view());

	for(OccludedRenderable& e: cache)
	{
		e.in_frustum = camera.is_in_frustum(*e.renderable);
		if(!e.in_frustum)
			continue;

		const Matrix* m = e.renderable->get_matrix();
		e.bounding_sphere = e.renderable->get_bounding_sphere();
		// An empty sphere has no extent to test: a zero-size proxy would hide its renderable for ever.
		if(!m || !e.bounding_sphere || e.bounding_sphere->is_empty())
			e.occluder = true;
		else
		{
			const float z = Internal::view_depth(camera, *m, e.bounding_sphere->get_center());
			// Nearer than the near plane or behind the camera counts as at the near plane.
			const float distance = (near_clip>z ? near_clip : z);
			const float size = 2.0f*e.bounding_sphere->get_radius()/distance;
			// With a 90 degree field of view unit_height is 2 and the limit 0.5: a sphere of
			// radius 1 has size 0.67 at distance 3 and is an occluder, but 0.4 at distance 5 and
			// is queried.
			e.occluder = (size>unit_height*occluder_min_size);
		}

		if(e.occluder)
			e.renderable->render(renderer, tag);
	}
}

void OccludedScene::partition_visible()
{
	if(cache.empty())
		return;
	// On an empty cache size()-1 would wrap, hence the early return. Entries that are out, in,
	// out, in have their ends swapped first, giving in, in, out, out. A swap moves neither index;
	// the next round steps over the entry brought forward.
	size_t i = 0;
	size_t j = cache.size()-1;
	while(i<j)
	{
		if(cache[i].in_frustum)
			++i;
		else if(cache[j].in_frustum)
			swap(cache[i], cache[j]);
		else
			--j;
	}
}

void OccludedScene::draw_proxies(Renderer& renderer)
{
	// A proxy that throws must not leave the caller with the pass's states.
	Internal::StatePush pass(renderer);
	renderer.set_shader_program(occluder_shader, nullptr);
	renderer.set_blend(&occluder_blend);
	renderer.set_depth_test(&occluder_depth_test);
	for(size_t i=0; (i<cache.size() && cache[i].in_frustum); ++i)
	{
		const OccludedRenderable& e = cache[i];
		if(e.occluder)
			continue;

		// Not null here: draw_occluders makes an occluder of an entry that lacks a matrix or a
		// sphere.
		const float r = e.bounding_sphere->get_radius();
		QueryPool::ScopedQuery query(renderer, queries, i);
		Internal::StatePush proxy(renderer);
		// With r = 2 and centre (0, 3, 0), a proxy vertex at (1, 0, 0) goes to (2, 3, 0) in the
		// renderable's coordinates, then through its matrix.
		renderer.set_matrix(*e.renderable->get_matrix()*Matrix::translation(e.bounding_sphere->get_center())*Matrix::scaling(Vector3(r, r, r)));
		occluder_mesh->draw(renderer);
	}
}

void OccludedScene::draw_queried(Renderer& renderer, Tag tag)
{
	// Occluders ran no query in this pass, so the flag is tested before a result is read.
	for(size_t i=0; (i<cache.size() && cache[i].in_frustum); ++i)
		if(!cache[i].occluder && queries.get_result(i))
			cache[i].renderable->render(renderer, tag);
}

} // namespace GL
} // namespace Qor
