#ifndef QOR_GL_MATRIX_H
#define QOR_GL_MATRIX_H

#include "gl/linal/matrix.h"
#include "gl/linal/vector.h"

namespace Qor {
namespace GL {

using LinAl::Vector2;
using LinAl::Vector3;
using LinAl::Vector4;

/**
4x4 float matrix acting on column vectors, column-major: element (row r,
column c) at index 4c + r, translation in column 3.  The projections map eye
space (looking down -Z) to clip space with depth 0 at near and 1 at far.
*/
class Matrix: public LinAl::Matrix<float, 4, 4>
{
public:
	using Base = LinAl::Matrix<float, 4, 4>;

	/// The identity.
	Matrix(): Base(Base::identity()) { }
	/// 16 floats, column-major.
	explicit Matrix(const float* m): Base(m) { }
	Matrix(const Base& m): Base(m) { }

	/// Element i in storage order; std::out_of_range above 15.
	float operator[](unsigned i) const;

	/// this = this * translation(t): the translation applies in the matrix's own frame.
	Matrix& translate(const Vector3& t);
	/// this = this * rotation(angle, axis).
	Matrix& rotate(float angle, const Vector3& axis);
	/// this = this * scaling(s).
	Matrix& scale(const Vector3& s);

	static Matrix translation(const Vector3& t);
	static Matrix scaling(const Vector3& s);
	/// Counter-clockwise by angle radians when looking against the axis, which need not be unit length.
	static Matrix rotation(float angle, const Vector3& axis);

	/// std::invalid_argument "Matrix::ortho" when a pair of bounds is equal.
	static Matrix ortho(float left, float right, float bottom, float top, float near, float far);
	static Matrix ortho_centered(float width, float height);
	static Matrix ortho_bottomleft(float width, float height);
	/// y grows downwards.
	static Matrix ortho_topleft(float width, float height);

	/// std::invalid_argument "Matrix::frustum" for equal side bounds, near <= 0 or near >= far.
	static Matrix frustum(float left, float right, float bottom, float top, float near, float far);
	static Matrix frustum_centered(float width, float height, float near, float far);
	/// fov_y in radians; aspect is width over height.
	static Matrix perspective(float fov_y, float aspect, float near, float far);
};

inline Matrix operator*(const Matrix& a, const Matrix& b)
{
	return Matrix(static_cast<const Matrix::Base&>(a)*static_cast<const Matrix::Base&>(b));
}

} // namespace GL
} // namespace Qor

#endif
