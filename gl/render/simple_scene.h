#ifndef QOR_GL_RENDER_SIMPLE_SCENE_H
#define QOR_GL_RENDER_SIMPLE_SCENE_H

#include <vector>
#include "gl/render/scene.h"

namespace Qor {
namespace GL {

/// A set of renderables, each held once, drawn in address order when the camera's frustum holds them.
class SimpleScene: public Scene
{
private:
	std::vector<Renderable*> renderables;

public:
	/// A renderable already present stays once; std::invalid_argument for the scene itself.
	void add(Renderable&) override;
	void remove(Renderable&) override;

	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;
};

} // namespace GL
} // namespace Qor

#endif
