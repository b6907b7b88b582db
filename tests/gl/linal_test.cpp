/*
 * Tests the vector and matrix templates: arithmetic, storage layout, products, transposition and
 * inversion. Results that floats represent exactly are compared exactly; inverses of random
 * matrices are multiplied back and compared with the identity within a tolerance. The generators
 * have fixed seeds, so a failure can be repeated.
 */
#include <cmath>
#include <random>
#include <gtest/gtest.h>
#include "gl/linal/matrix.h"
#include "gl/linal/vector.h"

namespace LinAlTest {

using namespace Qor::LinAl;

namespace {

// Entries are drawn in storage order, so the values for a seed depend on the column-major layout.
template<unsigned R, unsigned C>
Matrix<float, R, C> random_matrix(std::mt19937& rng)
{
	std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
	Matrix<float, R, C> m;
	for(unsigned i=0; i<R*C; ++i)
		m.data()[i] = dist(rng);
	return m;
}

template<unsigned N>
void expect_near_identity(const Matrix<float, N, N>& m, float tolerance)
{
	for(unsigned r=0; r<N; ++r)
		for(unsigned c=0; c<N; ++c)
			EXPECT_NEAR(r==c ? 1.0f : 0.0f, m(r, c), tolerance) << "at " << r << ',' << c;
}

} // namespace

TEST(LinAlVector, Arithmetic)
{
	Vector3 a(1, 2, 3);
	Vector3 b(4, 5, 6);
	EXPECT_EQ(Vector3(5, 7, 9), a+b);
	EXPECT_EQ(Vector3(-3, -3, -3), a-b);
	EXPECT_EQ(Vector3(2, 4, 6), a*2.0f);
	EXPECT_EQ(Vector3(2, 4, 6), 2.0f*a);
	EXPECT_EQ(Vector3(0.5f, 1, 1.5f), a/2.0f);
	EXPECT_EQ(Vector3(-1, -2, -3), -a);
	EXPECT_EQ(32.0f, dot(a, b));
	EXPECT_EQ(Vector3(0, 0, 1), cross(Vector3(1, 0, 0), Vector3(0, 1, 0)));
	// The components are 2*6-3*5, 3*4-1*6 and 1*5-2*4.
	EXPECT_EQ(Vector3(-3, 6, -3), cross(a, b));
	EXPECT_EQ(5.0f, length(Vector2(3, 4)));
	EXPECT_EQ(Vector2(0.6f, 0.8f), normalize(Vector2(3, 4)));

	Vector4 v(Vector3(1, 2, 3), 4.0f);
	EXPECT_EQ(4.0f, v.w);
	EXPECT_EQ(3.0f, v[2]);
	v[0] = 7;
	EXPECT_EQ(7.0f, v.x);
	EXPECT_EQ(Vector4(), Vector4(0, 0, 0, 0));
}

TEST(LinAlVector, NaNAndZero)
{
	// Dividing zero by its zero length gives NaN in each component instead of an exception. NaN
	// differs from itself, so such a vector is unequal even to itself.
	Vector3 n = normalize(Vector3());
	EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
	EXPECT_NE(n, n);
	EXPECT_EQ(Vector2(0.0f, 1), Vector2(-0.0f, 1));
}

TEST(LinAlMatrix, LayoutAndProducts)
{
	// Column-major: element (r, c) at c*R + r.
	const float rows[] = { 1, 2, 3, 4, 5, 6 };
	// from_rows takes the elements as they are read on paper, while the constructor takes them in
	// storage order.
	Matrix<float, 2, 3> m = Matrix<float, 2, 3>::from_rows(rows);
	const float column_major[] = { 1, 4, 2, 5, 3, 6 };
	EXPECT_EQ(m, (Matrix<float, 2, 3>(column_major)));
	EXPECT_EQ(6.0f, m(1, 2));
	EXPECT_EQ(Vector2(3, 6), m.column(2));
	EXPECT_EQ(Vector3(4, 5, 6), m.row(1));
	// The rows give 1+4+9 = 14 and 4+10+18 = 32.
	EXPECT_EQ(Vector2(14, 32), m*Vector3(1, 2, 3));
	Matrix<float, 3, 2> t = transpose(m);
	EXPECT_EQ(Vector2(3, 6), t.row(2));
	EXPECT_EQ(Vector3(4, 5, 6), t.column(1));

	// The product matches the textbook triple loop bit for bit.
	std::mt19937 rng(7);
	for(int n=0; n<20; ++n)
	{
		Matrix<float, 3, 4> a = random_matrix<3, 4>(rng);
		Matrix<float, 4, 2> b = random_matrix<4, 2>(rng);
		Matrix<float, 3, 2> p = a*b;
		for(unsigned r=0; r<3; ++r)
			for(unsigned c=0; c<2; ++c)
			{
				float sum = 0;
				for(unsigned k=0; k<4; ++k)
					sum += a(r, k)*b(k, c);
				// Exact equality requires the product to add its terms in the same order as this
				// loop, since float addition is not associative.
				EXPECT_EQ(sum, p(r, c));
			}
	}
}

TEST(LinAlMatrix, Inverse)
{
	std::mt19937 rng(11);
	for(int n=0; n<50; ++n)
	{
		Matrix<float, 4, 4> m = random_matrix<4, 4>(rng);
		// One size is multiplied by its inverse on the right and the other on the left.
		expect_near_identity(m*invert(m), 1e-3f);
		Matrix<float, 3, 3> m3 = random_matrix<3, 3>(rng);
		expect_near_identity(invert(m3)*m3, 1e-3f);
	}

	// Zeros on the diagonal need row swaps; a permutation inverts exactly to its transpose.
	const float perm_rows[] = { 0, 1, 0, 0,  0, 0, 0, 1,  1, 0, 0, 0,  0, 0, 1, 0 };
	Matrix<float, 4, 4> perm = Matrix<float, 4, 4>::from_rows(perm_rows);
	EXPECT_EQ(transpose(perm), invert(perm));

	const float swap_rows[] = { 0, 2,  4, 1 };
	Matrix<float, 2, 2> sw = Matrix<float, 2, 2>::from_rows(swap_rows);
	// The determinant is 0*1-2*4 = -8, so the inverse is (1, -2; -4, 0)/-8. These are all exact in
	// binary, which allows an exact comparison.
	const float swap_inverse[] = { -0.125f, 0.25f,  0.5f, 0 };
	EXPECT_EQ((Matrix<float, 2, 2>::from_rows(swap_inverse)), invert(sw));

	// A tiny pivot left in place would swamp the other row: the largest one must be taken.
	const float tiny_rows[] = { 1e-8f, 1,  1, 1 };
	Matrix<float, 2, 2> tiny = invert(Matrix<float, 2, 2>::from_rows(tiny_rows));
	// The determinant is about -1, so the inverse is close to (-1, 1; 1, 0).
	EXPECT_NEAR(-1.0f, tiny(0, 0), 1e-6f);
	EXPECT_NEAR(1.0f, tiny(0, 1), 1e-6f);
	EXPECT_NEAR(1.0f, tiny(1, 0), 1e-6f);
	EXPECT_NEAR(0.0f, tiny(1, 1), 1e-6f);
}

TEST(LinAlMatrix, Singular)
{
	// Three ways to have no pivot: an empty column, a second row that is twice the first and so
	// cancels to zero, and no nonzero element at all.
	const float zero_column[] = { 1, 0, 3,  4, 0, 6,  7, 0, 9 };
	const float dependent_rows[] = { 1, 2,  2, 4 };
	const float zero[9] = { };

	Matrix<float, 3, 3> m = Matrix<float, 3, 3>::from_rows(zero_column);
	const Matrix<float, 3, 3> before = m;
	try
	{
		m.invert();
		ADD_FAILURE() << "no exception";
	}
	catch(const not_invertible& e)
	{
		EXPECT_STREQ("", e.what());
	}
	// A failed inversion in place must leave the matrix as it was.
	EXPECT_EQ(before, m);

	EXPECT_THROW(invert(Matrix<float, 2, 2>::from_rows(dependent_rows)), not_invertible);
	// Callers may also catch the failure as std::domain_error.
	EXPECT_THROW(invert(Matrix<float, 3, 3>(zero)), std::domain_error);
}

} // namespace LinAlTest
