/*
 * Checks the matrix class by its effect on vectors: element order, rotations, chained local
 * transforms, orthographic and perspective projections, and inversion. Results that go through
 * trigonometry or division are compared with a tolerance, while exactly representable ones are
 * compared for equality. The projections are expected to look along negative z and to give depths
 * from 0 at the near plane to 1 at the far plane. Degenerate bounds must raise an exception whose
 * text names the function.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <gtest/gtest.h>
#include "gl/matrix.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

const float pi = 3.14159265358979f;

void expect_near(const Vector4& expected, const Vector4& actual, float tolerance = 1e-6f)
{
	for(unsigned i=0; i<4; ++i)
		EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

// Depth after the division by w.
float depth(const Matrix& m, float z)
{
	Vector4 clip = m*Vector4(0, 0, z, 1);
	return clip.z/clip.w;
}

} // namespace

TEST(GLMatrix, StorageAndAccess)
{
	Matrix t = Matrix::translation(Vector3(1, 2, 3));
	// Storage is column by column, so the translation fills elements 12 to 14, the top of the last
	// column.
	EXPECT_EQ(1.0f, t[12]);
	EXPECT_EQ(2.0f, t[13]);
	EXPECT_EQ(3.0f, t[14]);
	EXPECT_EQ(1.0f, t[15]);
	EXPECT_EQ("Matrix::operator[]", error_text<std::out_of_range>([&]{ t[16]; }));

	float raw[16];
	for(unsigned i=0; i<16; ++i)
		raw[i] = float(i);
	Matrix m(raw);
	// Row 2, column 1 is element 1*4+2 = 6.
	EXPECT_EQ(6.0f, m(2, 1));
	EXPECT_EQ(Matrix(), Matrix::Base::identity());
	EXPECT_EQ(Matrix::scaling(Vector3(2, 3, 4))*Vector4(1, 1, 1, 1), Vector4(2, 3, 4, 1));
}

TEST(GLMatrix, Rotation)
{
	Matrix r = Matrix::rotation(pi/2, Vector3(0, 0, 1));
	expect_near(Vector4(0, 1, 0, 1), r*Vector4(1, 0, 0, 1));
	// The axis need not have unit length; its scale must not reach the result.
	EXPECT_EQ(r, Matrix::rotation(pi/2, Vector3(0, 0, 2)));

	const float a = 0.7f;
	Matrix ry = Matrix::rotation(a, Vector3(0, 1, 0));
	expect_near(Vector4(std::cos(a), 0, -std::sin(a), 0), ry.column(0));
	Matrix rx = Matrix::rotation(a, Vector3(1, 0, 0));
	expect_near(Vector4(0, std::cos(a), std::sin(a), 0), rx.column(1));

	// Any rotation is orthonormal and keeps its axis.
	Vector3 axis(1, -2, 0.5f);
	Matrix q = Matrix::rotation(1.3f, axis);
	// For an orthonormal matrix the transpose is the inverse, so the product has to be the
	// identity.
	Matrix qqt = q*Matrix(Qor::LinAl::transpose(q));
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(Matrix()[i], qqt[i], 1e-6f);
	expect_near(Vector4(axis, 0), q*Vector4(axis, 0), 1e-6f);
}

TEST(GLMatrix, ComposesInLocalFrame)
{
	Matrix m;
	Matrix& same = m.translate(Vector3(1, 2, 3)).scale(Vector3(2, 2, 2));
	EXPECT_EQ(&m, &same);
	// The scale applies to the point before the translation: (1, 0, 0) becomes (2, 0, 0), then (3,
	// 2, 3).
	EXPECT_EQ(Vector4(3, 2, 3, 1), m*Vector4(1, 0, 0, 1));

	Matrix n;
	n.rotate(pi/2, Vector3(0, 0, 1)).translate(Vector3(1, 0, 0));
	// Here the origin first moves to (1, 0, 0) and is then turned a quarter to (0, 1, 0).
	expect_near(Vector4(0, 1, 0, 1), n*Vector4(0, 0, 0, 1));
}

TEST(GLMatrix, Ortho)
{
	Matrix o = Matrix::ortho(0, 2, 0, 2, 1, 3);
	// Near distance 1 means z = -1, which maps to depth 0; far distance 3 maps z = -3 to depth 1.
	expect_near(Vector4(0, 0, 0, 1), o*Vector4(1, 1, -1, 1));
	expect_near(Vector4(1, 1, 1, 1), o*Vector4(2, 2, -3, 1));

	// Depth 0.5 for z = 0 shows that the shorthand forms place z = 0 midway between near and far.
	expect_near(Vector4(-1, 1, 0.5f, 1), Matrix::ortho_topleft(640, 480)*Vector4(0, 0, 0, 1));
	expect_near(Vector4(1, -1, 0.5f, 1), Matrix::ortho_topleft(640, 480)*Vector4(640, 480, 0, 1));
	expect_near(Vector4(-1, -1, 0.5f, 1), Matrix::ortho_bottomleft(640, 480)*Vector4(0, 0, 0, 1));
	expect_near(Vector4(1, 1, 0.5f, 1), Matrix::ortho_centered(4, 2)*Vector4(2, 1, 0, 1));

	struct Bounds { float l, r, b, t, n, f; };
	const Bounds degenerate[] = { { 1, 1, 0, 1, 0, 1 }, { 0, 1, 2, 2, 0, 1 }, { 0, 1, 0, 1, 5, 5 } };
	for(const Bounds& d: degenerate)
		EXPECT_EQ("Matrix::ortho", error_text<std::invalid_argument>([&]{ Matrix::ortho(d.l, d.r, d.b, d.t, d.n, d.f); }));
	EXPECT_EQ("Matrix::ortho", error_text<std::invalid_argument>([]{ Matrix::ortho_centered(0, 1); }));
}

TEST(GLMatrix, Frustum)
{
	Matrix f = Matrix::frustum(-1, 1, -1, 1, 1, 10);
	EXPECT_NEAR(0.0f, depth(f, -1), 1e-6f);
	EXPECT_NEAR(1.0f, depth(f, -10), 1e-6f);
	// The last row makes w equal to -z, which the division in depth() relies on.
	EXPECT_EQ(-1.0f, f(3, 2));
	EXPECT_EQ(0.0f, f(3, 3));

	Matrix p = Matrix::perspective(pi/2, 2, 1, 100);
	// Half of the 90 degree field of view has tangent 1, so the y scale is 1 and the x scale is 1
	// divided by the aspect ratio 2.
	EXPECT_NEAR(0.5f, p(0, 0), 1e-6f);
	EXPECT_NEAR(1.0f, p(1, 1), 1e-6f);
	EXPECT_NEAR(0.0f, depth(p, -1), 1e-6f);
	EXPECT_NEAR(1.0f, depth(p, -100), 1e-6f);

	// An off-centre frustum maps its corners to the clip square's corners.
	Matrix off = Matrix::frustum(1, 3, -1, 2, 2, 8);
	Vector4 corner = off*Vector4(3, 2, -2, 1);
	EXPECT_NEAR(1.0f, corner.x/corner.w, 1e-6f);
	EXPECT_NEAR(1.0f, corner.y/corner.w, 1e-6f);

	struct Bounds { float l, r, b, t, n, f; };
	const Bounds degenerate[] =
	{
		{ 1, 1, -1, 1, 1, 10 }, { -1, 1, 2, 2, 1, 10 }, { -1, 1, -1, 1, 0, 10 },
		{ -1, 1, -1, 1, -1, 10 }, { -1, 1, -1, 1, 10, 10 }, { -1, 1, -1, 1, 11, 10 }
	};
	for(const Bounds& d: degenerate)
		EXPECT_EQ("Matrix::frustum", error_text<std::invalid_argument>([&]{ Matrix::frustum(d.l, d.r, d.b, d.t, d.n, d.f); }));

	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Unlike a zero, negative or too large near distance, a NaN one passes without an exception.
	EXPECT_NO_THROW(Matrix::frustum(-1, 1, -1, 1, nan, 10));
}

TEST(GLMatrix, InverseOfProjection)
{
	Matrix p = Matrix::perspective(1.0f, 1.5f, 0.1f, 50);
	Matrix view = Matrix::translation(Vector3(1, 2, -5)).rotate(0.4f, Vector3(0, 1, 0));
	Matrix pv = p*view;
	Matrix id = pv*Matrix(Qor::LinAl::invert<float, 4>(pv));
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(Matrix()[i], id[i], 1e-5f);
}
