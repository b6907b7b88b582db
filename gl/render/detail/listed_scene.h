#ifndef QOR_GL_RENDER_DETAIL_LISTED_SCENE_H
#define QOR_GL_RENDER_DETAIL_LISTED_SCENE_H

#include <vector>
#include "gl/render/scene.h"

namespace Qor {
namespace GL {
namespace Internal {

/**
What the scenes over a plain list of renderables share: each entry is readied
and finished every frame and, unless the scene draws otherwise, drawn in list
order when the camera's frustum holds it.  How the list is kept is the scene's
own.
*/
class ListedScene: public Scene
{
protected:
	std::vector<Renderable*> renderables;

	ListedScene() = default;

public:
	void setup_frame(Renderer&) override;
	void finish_frame() override;
	void render(Renderer&, Tag) override;
};

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
