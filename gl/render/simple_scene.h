#ifndef QOR_GL_RENDER_SIMPLE_SCENE_H
#define QOR_GL_RENDER_SIMPLE_SCENE_H

#include "gl/render/detail/listed_scene.h"

namespace Qor {
namespace GL {

/// A set of renderables, each held once, drawn in address order when the camera's frustum holds them.
class SimpleScene: public Internal::ListedScene
{
public:
	/// A renderable already present stays once; std::invalid_argument for the scene itself.
	void add(Renderable&) override;
	void remove(Renderable&) override;
};

} // namespace GL
} // namespace Qor

#endif
