#ifndef QOR_GL_RENDER_DETAIL_STATE_PUSH_H
#define QOR_GL_RENDER_DETAIL_STATE_PUSH_H

#include "gl/render/renderer.h"

namespace Qor {
namespace GL {
namespace Internal {

/// Pushes a renderer state and pops it on every way out of the scope.
class StatePush
{
private:
	Renderer& renderer;

public:
	explicit StatePush(Renderer& r): renderer(r) { renderer.push_state(); }
	~StatePush() { renderer.pop_state(); }
	StatePush(const StatePush&) = delete;
	StatePush& operator=(const StatePush&) = delete;
};

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
