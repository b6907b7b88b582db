/*
 * Keeps a placement as separate parts and converts it to and from a matrix. Setters and the loader
 * write parts and OR the matching bits into the mask; nothing here clears a bit, so the mask
 * accumulates what was written. An axis-angle rotation passes through from_matrix, because
 * rotation is stored only as Euler angles.
 */
#include "gl/animation/transform.h"
#include <cmath>
#include "gl/animation/detail/degrees.h"

namespace Qor {
namespace GL {

using Detail::radians;

void Transform::set_position(const Vector3& p)
{
	position = p;
	mask |= POSITION;
}

void Transform::set_euler(const Vector3& e)
{
	euler = e;
	mask |= EULER;
}

void Transform::set_rotation(float angle, const Vector3& axis)
{
	// The temporary has all mask bits set, but only its angles are taken, so position, scale and
	// their bits stay as they were.
	euler = from_matrix(Matrix::rotation(angle, axis)).euler;
	mask |= EULER;
}

void Transform::set_scale(float s)
{
	set_scale(Vector3(s, s, s));
}

void Transform::set_scale(const Vector3& s)
{
	scale = s;
	mask |= SCALE;
}

Matrix Transform::to_matrix() const
{
	Matrix m;
	m.translate(position);
	m.rotate(euler.z, Vector3(0.0f, 0.0f, 1.0f));
	m.rotate(euler.y, Vector3(0.0f, 1.0f, 0.0f));
	m.rotate(euler.x, Vector3(1.0f, 0.0f, 0.0f));
	m.scale(scale);
	return m;
}

Transform Transform::from_matrix(const Matrix& m)
{
	Transform t;
	t.position = Vector3(m[12], m[13], m[14]);
	// Undoes the factors from the left. The first column of Rz * Ry * Rx * S is sx * (cos z * cos
	// y, sin z * cos y, -sin y), so its first two elements give z. For a quarter turn about Z with
	// scale 2 it is (0, 2, 0): z = atan2(2, 0) = 90 degrees, and c[0] ends up as 2.
	float z = std::atan2(m[1], m[0]);
	Matrix a = Matrix::rotation(-z, Vector3(0.0f, 0.0f, 1.0f))*m;
	// With z removed, a[0] is the length of (m[0], m[1]), so y stays within -90 to 90 degrees; a
	// larger y comes back as another, equivalent set of angles.
	float y = std::atan2(-a[2], a[0]);
	Matrix b = Matrix::rotation(-y, Vector3(0.0f, 1.0f, 0.0f))*a;
	float x = std::atan2(b[6], b[5]);
	Matrix c = Matrix::rotation(-x, Vector3(1.0f, 0.0f, 0.0f))*b;
	// The first two scales come out non-negative, so a mirroring shows up as a negative Z scale.
	t.scale = Vector3(c[0], c[5], c[10]);
	t.euler = Vector3(x, y, z);
	t.mask = POSITION|EULER|SCALE;
	return t;
}


Transform::Loader::Loader(Transform& t):
	ObjectLoader<Transform>(t)
{
	add("position_x", &Loader::position_x);
	add("position_y", &Loader::position_y);
	add("position_z", &Loader::position_z);
	add("position", &Loader::position);
	add("euler_x", &Loader::euler_x);
	add("euler_y", &Loader::euler_y);
	add("euler_z", &Loader::euler_z);
	add("euler", &Loader::euler);
	add("rotation", &Loader::rotation);
	add("scale_x", &Loader::scale_x);
	add("scale_y", &Loader::scale_y);
	add("scale_z", &Loader::scale_z);
	// Two signatures share this keyword: one number for a uniform scale, three for a scale per
	// axis.
	add("scale", &Loader::scale_uniform);
	add("scale", &Loader::scale);
}

void Transform::Loader::position_x(float x)
{
	obj.position.x = x;
	obj.mask |= POSITION_X;
}

void Transform::Loader::position_y(float y)
{
	obj.position.y = y;
	obj.mask |= POSITION_Y;
}

void Transform::Loader::position_z(float z)
{
	obj.position.z = z;
	obj.mask |= POSITION_Z;
}

void Transform::Loader::position(float x, float y, float z)
{
	obj.set_position(Vector3(x, y, z));
}

void Transform::Loader::euler_x(float x)
{
	obj.euler.x = radians(x);
	obj.mask |= EULER_X;
}

void Transform::Loader::euler_y(float y)
{
	obj.euler.y = radians(y);
	obj.mask |= EULER_Y;
}

void Transform::Loader::euler_z(float z)
{
	obj.euler.z = radians(z);
	obj.mask |= EULER_Z;
}

void Transform::Loader::euler(float x, float y, float z)
{
	obj.set_euler(Vector3(radians(x), radians(y), radians(z)));
}

void Transform::Loader::rotation(float angle, float x, float y, float z)
{
	obj.set_rotation(radians(angle), Vector3(x, y, z));
}

void Transform::Loader::scale_x(float x)
{
	obj.scale.x = x;
	obj.mask |= SCALE_X;
}

void Transform::Loader::scale_y(float y)
{
	obj.scale.y = y;
	obj.mask |= SCALE_Y;
}

void Transform::Loader::scale_z(float z)
{
	obj.scale.z = z;
	obj.mask |= SCALE_Z;
}

void Transform::Loader::scale_uniform(float s)
{
	obj.set_scale(s);
}

void Transform::Loader::scale(float x, float y, float z)
{
	obj.set_scale(Vector3(x, y, z));
}

} // namespace GL
} // namespace Qor
