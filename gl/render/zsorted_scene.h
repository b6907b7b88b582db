#ifndef QOR_GL_RENDER_ZSORTED_SCENE_H
#define QOR_GL_RENDER_ZSORTED_SCENE_H

#include <map>
#include <vector>
#include "gl/render/detail/listed_scene.h"

namespace Qor {
namespace GL {

class Camera;

/**
Draws the renderables that the camera sees sorted by depth along its look
direction.  Each camera keeps its own order, and each frame's sort starts from
the previous one, so that small changes cost about one comparison per entry.
*/
class ZSortedScene: public Internal::ListedScene
{
public:
	enum SortOrder: int
	{
		FRONT_TO_BACK,
		BACK_TO_FRONT
	};

	enum DepthReference: int
	{
		CLOSEST,
		CENTER,
		FURTHEST
	};

private:
	struct SortedRenderable
	{
		Renderable* renderable = nullptr;
		bool in_frustum = false;
		/// Signed so that ascending order is the drawing order.
		float depth = 0.0f;

		SortedRenderable() = default;
		explicit SortedRenderable(Renderable* r): renderable(r) { }
	};

	SortOrder order = BACK_TO_FRONT;
	DepthReference reference = FURTHEST;
	/// Keys are only compared, never followed.
	std::map<const Camera*, std::vector<SortedRenderable>> sort_cache;

public:
	/// Held once; std::invalid_argument for the scene itself.
	void add(Renderable&) override;
	/// Every camera's order is rebuilt at its next render.
	void remove(Renderable&) override;

	void set_order(SortOrder o) { order = o; }
	SortOrder get_order() const { return order; }
	void set_reference(DepthReference r) { reference = r; }
	DepthReference get_reference() const { return reference; }

	void render(Renderer&, Tag) override;

private:
	void update_depths(const Camera&, std::vector<SortedRenderable>&) const;
	static void sort_visible(std::vector<SortedRenderable>&);
};

} // namespace GL
} // namespace Qor

#endif
