#ifndef QOR_GL_RENDER_PLACED_RENDERABLE_H
#define QOR_GL_RENDER_PLACED_RENDERABLE_H

#include "gl/render/placeable.h"
#include "gl/render/renderable.h"

namespace Qor {
namespace GL {

namespace Internal {

/* Renderable and Placeable both have get_matrix () const with other return
types, so no one class can override both; this one answers the renderable's
query through a hook of another name. */
class PlacementHook: public Renderable
{
protected:
	virtual const Matrix* get_placement() const = 0;

public:
	const Matrix* get_matrix() const final { return get_placement(); }
};

} // namespace Internal

/// A renderable placed in the world by its matrix, so that culling and sorting see it where it is.
class PlacedRenderable: public Internal::PlacementHook, public Placeable
{
protected:
	PlacedRenderable() = default;

	/// The placement's own matrix: the address stays while the values change.
	const Matrix* get_placement() const override { return &matrix; }

public:
	/// Calls on the object itself mean the placement; as a Renderable it answers with its address.
	using Placeable::get_matrix;
};

} // namespace GL
} // namespace Qor

#endif
