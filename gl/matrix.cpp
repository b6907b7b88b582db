/*
 * Builds the transforms and projections used for drawing, as column-major matrices for column
 * vectors. The centred, corner and perspective variants only work out bounds and pass them to
 * ortho or frustum, which check them.
 */
#include "gl/matrix.h"
#include <cmath>
#include <stdexcept>

namespace Qor {
namespace GL {

float Matrix::operator[](unsigned i) const
{
	if(i>15)
		throw std::out_of_range("Matrix::operator[]");
	return data()[i];
}

// Works in place because each row reads its old last element once, before overwriting it.
Matrix& Matrix::translate(const Vector3& t)
{
	// Only the last column of the product differs from this matrix; summed in the product's order.
	float* m = data();
	for(unsigned r=0; r<4; ++r)
		m[12+r] = m[r]*t.x+m[4+r]*t.y+m[8+r]*t.z+m[12+r];
	return *this;
}

Matrix& Matrix::rotate(float angle, const Vector3& axis)
{
	return *this = *this*rotation(angle, axis);
}

Matrix& Matrix::scale(const Vector3& s)
{
	return *this = *this*scaling(s);
}

Matrix Matrix::translation(const Vector3& t)
{
	Matrix m;
	m(0, 3) = t.x;
	m(1, 3) = t.y;
	m(2, 3) = t.z;
	return m;
}

Matrix Matrix::scaling(const Vector3& s)
{
	Matrix m;
	m(0, 0) = s.x;
	m(1, 1) = s.y;
	m(2, 2) = s.z;
	return m;
}

Matrix Matrix::rotation(float angle, const Vector3& axis)
{
	// The axis is normalised here and must not have zero length, which would divide by zero.
	const Vector3 n = axis/LinAl::length(axis);
	const float x = n.x, y = n.y, z = n.z;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	const float t = 1.0f-c;

	Matrix m;
	m(0, 0) = t*x*x+c;
	m(0, 1) = t*x*y-s*z;
	m(0, 2) = t*x*z+s*y;
	m(1, 0) = t*x*y+s*z;
	m(1, 1) = t*y*y+c;
	m(1, 2) = t*y*z-s*x;
	m(2, 0) = t*x*z-s*y;
	m(2, 1) = t*y*z+s*x;
	m(2, 2) = t*z*z+c;
	return m;
}

Matrix Matrix::ortho(float left, float right, float bottom, float top, float near, float far)
{
	if(left==right || bottom==top || near==far)
		throw std::invalid_argument("Matrix::ortho");

	Matrix m;
	m(0, 0) = 2.0f/(right-left);
	m(1, 1) = 2.0f/(top-bottom);
	m(2, 2) = -1.0f/(far-near);
	m(0, 3) = -(left+right)/(right-left);
	m(1, 3) = -(bottom+top)/(top-bottom);
	// With near -1 and far 1, m(2, 2) is -0.5 and this is 0.5, so eye z 1 gives depth 0 and z -1
	// gives 1.
	m(2, 3) = 0.5f-(near+far)*0.5f/(far-near);
	return m;
}

Matrix Matrix::ortho_centered(float width, float height)
{
	return ortho(-width/2, width/2, -height/2, height/2, -1, 1);
}

Matrix Matrix::ortho_bottomleft(float width, float height)
{
	return ortho(0, width, 0, height, -1, 1);
}

Matrix Matrix::ortho_topleft(float width, float height)
{
	// Swapping bottom and top flips y: 0 maps to 1 and height to -1.
	return ortho(0, width, height, 0, -1, 1);
}

Matrix Matrix::frustum(float left, float right, float bottom, float top, float near, float far)
{
	if(left==right || bottom==top || near<=0 || near>=far)
		throw std::invalid_argument("Matrix::frustum");

	// Not the default identity: its 1 at (3, 3) would be added to w, which must be -z alone.
	Matrix m(Base{});
	m(0, 0) = 2.0f*near/(right-left);
	m(1, 1) = 2.0f*near/(top-bottom);
	m(0, 2) = (left+right)/(right-left);
	m(1, 2) = (bottom+top)/(top-bottom);
	m(2, 2) = -far/(far-near);
	m(2, 3) = -far*near/(far-near);
	m(3, 2) = -1.0f;
	return m;
}

Matrix Matrix::frustum_centered(float width, float height, float near, float far)
{
	return frustum(-width/2, width/2, -height/2, height/2, near, far);
}

Matrix Matrix::perspective(float fov_y, float aspect, float near, float far)
{
	// Half the height of the near plane: a right angle with near 1 gives h = 1, and aspect 2 then
	// gives w = 2.
	const float h = std::tan(fov_y/2)*near;
	const float w = aspect*h;
	return frustum(-w, w, -h, h, near, far);
}

} // namespace GL
} // namespace Qor
