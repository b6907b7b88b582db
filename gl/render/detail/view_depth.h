#ifndef QOR_GL_RENDER_DETAIL_VIEW_DEPTH_H
#define QOR_GL_RENDER_DETAIL_VIEW_DEPTH_H

#include "gl/matrix.h"
#include "gl/render/camera.h"

namespace Qor {
namespace GL {
namespace Internal {

/// Depth of the point m·p along the camera's look direction, measured from the camera.
inline float view_depth(const Camera& camera, const Matrix& m, const Vector3& p)
{
	const Vector3 world(m(0, 0)*p.x+m(0, 1)*p.y+m(0, 2)*p.z+m(0, 3),
		m(1, 0)*p.x+m(1, 1)*p.y+m(1, 2)*p.z+m(1, 3),
		m(2, 0)*p.x+m(2, 1)*p.y+m(2, 2)*p.z+m(2, 3));
	return dot(world-camera.get_position(), camera.get_look_direction());
}

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
