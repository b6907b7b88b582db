#ifndef QOR_GL_RENDER_OCCLUDED_SCENE_H
#define QOR_GL_RENDER_OCCLUDED_SCENE_H

#include <vector>
#include "gl/pipeline/blend.h"
#include "gl/pipeline/depth_test.h"
#include "gl/query_pool.h"
#include "gl/render/scene.h"

namespace Qor {

namespace Geometry {
template<typename T, unsigned D>
class BoundingSphere;
}

namespace GL {

class Mesh;
class Program;

/**
Skips renderables that others hide.  Each frame the renderables that are large
on screen are drawn first; every other visible one has its bounding sphere
drawn invisibly inside an occlusion query and is drawn only when some of it
passed the depth test.  The results are read in the same frame.
*/
class OccludedScene: public Scene
{
private:
	struct OccludedRenderable
	{
		Renderable* renderable = nullptr;
		const Geometry::BoundingSphere<float, 3>* bounding_sphere = nullptr;
		bool in_frustum = false;
		bool occluder = false;

		OccludedRenderable() = default;
		explicit OccludedRenderable(Renderable* r): renderable(r) { }
	};

	Mesh* occluder_mesh = nullptr;
	const Program* occluder_shader = nullptr;
	Blend occluder_blend;
	DepthTest occluder_depth_test;
	std::vector<Renderable*> renderables;
	/// Fraction of the view height that a sphere's diameter must exceed to make an occluder.
	float occluder_min_size = 0.25f;
	QueryPool queries;
	std::vector<OccludedRenderable> cache;
	bool cache_dirty = false;

public:
	/// Takes the proxy mesh and program from the global resources.
	OccludedScene();

	/// Held once; std::invalid_argument for the scene itself.
	void add(Renderable&) override;
	void remove(Renderable&) override;

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;

private:
	void refresh_cache();
	/// Culls, marks the occluders and draws them at once.
	void draw_occluders(Renderer&, Tag);
	void partition_visible();
	void draw_proxies(Renderer&);
	void draw_queried(Renderer&, Tag);
};

} // namespace GL
} // namespace Qor

#endif
