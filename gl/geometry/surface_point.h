#ifndef QOR_GL_GEOMETRY_SURFACE_POINT_H
#define QOR_GL_GEOMETRY_SURFACE_POINT_H

#include "gl/linal/vector.h"

namespace Qor {
namespace Geometry {

/// Where a ray meets a shape's surface.
template<typename T, unsigned D>
struct SurfacePoint
{
	LinAl::Vector<T, D> position;
	/// Unit length, pointing out of the shape.
	LinAl::Vector<T, D> normal;
	/// From the ray's start along its direction.
	T distance = T(0);
	/// True where the ray enters the shape, false where it leaves.
	bool entry = false;
};

} // namespace Geometry
} // namespace Qor

#endif
