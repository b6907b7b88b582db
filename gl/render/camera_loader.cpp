/*
 * Reads camera settings from a data file by mapping each statement keyword to a handler that
 * passes its values to a setter of the camera. Handlers that give a direction first run it through
 * require_direction, which throws before the camera is changed. The statements act one at a time
 * on the same camera, so their order in the data can matter.
 */
#include <cmath>
#include <stdexcept>
#include "gl/render/camera.h"

namespace Qor {
namespace GL {

namespace {

/* Data may not make a camera of non-number matrices; code that asks for one
gets it.  A vector too short to normalise counts as zero. */
void require_direction(const Vector3& d, const char* what)
{
	Vector3 n = normalize(d);
	if(!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
		throw std::invalid_argument(what);
}

} // namespace

Camera::Loader::Loader(Camera& c):
	ObjectLoader<Camera>(c)
{
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Camera::Loader::init_actions()
{
	add("aspect_ratio", &Loader::aspect_ratio);
	add("depth_clip", &Loader::depth_clip);
	add("field_of_view", &Loader::field_of_view);
	add("look_at", &Loader::look_at);
	add("look_direction", &Loader::look_direction);
	add("orthographic", &Loader::orthographic);
	add("position", &Loader::position);
	add("up_direction", &Loader::up_direction);
}

void Camera::Loader::aspect_ratio(float a)
{
	obj.set_aspect_ratio(a);
}

void Camera::Loader::depth_clip(float n, float f)
{
	obj.set_depth_clip(n, f);
}

void Camera::Loader::field_of_view(float degrees)
{
	// 180/M_PI is about 57.3 degrees per radian, so 90 degrees reach the setter as about 1.571
	// radians.
	obj.set_field_of_view(static_cast<float>(degrees/(180/M_PI)));
}

void Camera::Loader::look_at(float x, float y, float z)
{
	// The direction is measured from the position the camera has now, so a position statement has
	// to come before look_at to count in this check.
	require_direction(Vector3(x, y, z)-obj.get_position(), "look_at the camera's own position");
	obj.look_at(Vector3(x, y, z));
}

void Camera::Loader::look_direction(float x, float y, float z)
{
	require_direction(Vector3(x, y, z), "zero look direction");
	obj.set_look_direction(Vector3(x, y, z));
}

void Camera::Loader::orthographic(float w, float h)
{
	obj.set_orthographic(w, h);
}

void Camera::Loader::position(float x, float y, float z)
{
	obj.set_position(Vector3(x, y, z));
}

void Camera::Loader::up_direction(float x, float y, float z)
{
	require_direction(Vector3(x, y, z), "zero up direction");
	obj.set_up_direction(Vector3(x, y, z));
}

} // namespace GL
} // namespace Qor
