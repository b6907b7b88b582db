#ifndef QOR_GL_RENDER_RENDERABLE_H
#define QOR_GL_RENDER_RENDERABLE_H

#include "gl/tag.h"

namespace Qor {

namespace Geometry {
template<typename T, unsigned D>
class BoundingSphere;
}

namespace GL {

class Matrix;
class Renderer;

/**
Anything that can be drawn through a renderer for a render tag.  Whoever owns
it calls setup_frame and finish_frame once around each frame's render calls.
*/
class Renderable
{
protected:
	Renderable() = default;

public:
	virtual ~Renderable() = default;

	/// Where the renderable is placed; null when it has no placement of its own.
	virtual const Matrix* get_matrix() const { return nullptr; }
	/** The bounds in the renderable's own coordinates; null (or an empty
	sphere) counts as visible everywhere.  Valid as long as the renderable. */
	virtual const Geometry::BoundingSphere<float, 3>* get_bounding_sphere() const { return nullptr; }

	/// Work needed before the frame's passes, such as offscreen content.
	virtual void setup_frame(Renderer&) { }
	virtual void finish_frame() { }

	/** Draws into the renderer's current state; the empty tag is the default
	pass.  A renderable that changes the state pushes one first and pops it. */
	virtual void render(Renderer&, Tag) = 0;
};

} // namespace GL
} // namespace Qor

#endif
