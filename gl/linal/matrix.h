#ifndef QOR_GL_LINAL_MATRIX_H
#define QOR_GL_LINAL_MATRIX_H

#include <cmath>
#include <stdexcept>
#include <utility>
#include "gl/linal/vector.h"

namespace Qor {
namespace LinAl {

/// A matrix to invert is singular.
class not_invertible: public std::domain_error
{
public:
	not_invertible(): std::domain_error(std::string()) { }
};

/// R rows by C columns of T, stored column after column: element (r, c) at c*R + r.
template<typename T, unsigned R, unsigned C>
class Matrix
{
private:
	T elements[R*C];

public:
	/// All elements zero.
	constexpr Matrix(): elements() { }

	/// R*C elements from memory, column-major.
	explicit Matrix(const T* m)
	{
		for(unsigned i=0; i<R*C; ++i)
			elements[i] = m[i];
	}

	static Matrix identity()
	{
		static_assert(R==C, "only square matrices have an identity");
		Matrix m;
		for(unsigned i=0; i<R; ++i)
			m(i, i) = T(1);
		return m;
	}

	/// R*C elements from memory, row after row.
	static Matrix from_rows(const T* m)
	{
		Matrix result;
		for(unsigned r=0; r<R; ++r)
			for(unsigned c=0; c<C; ++c)
				result(r, c) = m[r*C+c];
		return result;
	}

	static constexpr unsigned rows() { return R; }
	static constexpr unsigned columns() { return C; }

	T& operator()(unsigned r, unsigned c) { return elements[c*R+r]; }
	const T& operator()(unsigned r, unsigned c) const { return elements[c*R+r]; }
	T& element(unsigned r, unsigned c) { return elements[c*R+r]; }
	const T& element(unsigned r, unsigned c) const { return elements[c*R+r]; }

	/// The elements in storage (column-major) order.
	T* data() { return elements; }
	const T* data() const { return elements; }

	Vector<T, R> column(unsigned c) const { return Vector<T, R>(elements+c*R); }

	Vector<T, C> row(unsigned r) const
	{
		Vector<T, C> v;
		for(unsigned c=0; c<C; ++c)
			v[c] = (*this)(r, c);
		return v;
	}

	Matrix& operator*=(const Matrix<T, C, C>& m) { return *this = *this*m; }

	/// Replaces the matrix by its inverse; not_invertible leaves it unchanged.
	Matrix& invert();
};

template<typename T, unsigned R, unsigned K, unsigned C>
inline Matrix<T, R, C> operator*(const Matrix<T, R, K>& a, const Matrix<T, K, C>& b)
{
	// Column c of the product is the sum of a's columns weighted by b's column c.
	// Accumulating in a local column keeps the loop free of aliasing, so it vectorises.
	Matrix<T, R, C> p;
	const T* ad = a.data();
	const T* bd = b.data();
#pragma GCC unroll 4
	for(unsigned c=0; c<C; ++c)
	{
		T col[R];
		for(unsigned r=0; r<R; ++r)
			col[r] = ad[r]*bd[c*K];
#pragma GCC unroll 4
		for(unsigned k=1; k<K; ++k)
			for(unsigned r=0; r<R; ++r)
				col[r] += ad[k*R+r]*bd[c*K+k];
		for(unsigned r=0; r<R; ++r)
			p.data()[c*R+r] = col[r];
	}
	return p;
}

template<typename T, unsigned R, unsigned C>
inline Vector<T, R> operator*(const Matrix<T, R, C>& m, const Vector<T, C>& v)
{
	T sums[R];
	const T* md = m.data();
	for(unsigned r=0; r<R; ++r)
		sums[r] = md[r]*v[0];
#pragma GCC unroll 4
	for(unsigned c=1; c<C; ++c)
		for(unsigned r=0; r<R; ++r)
			sums[r] += md[c*R+r]*v[c];
	return Vector<T, R>(sums);
}

template<typename T, unsigned R, unsigned C>
inline bool operator==(const Matrix<T, R, C>& a, const Matrix<T, R, C>& b)
{
	for(unsigned i=0; i<R*C; ++i)
		if(!(a.data()[i]==b.data()[i]))
			return false;
	return true;
}

template<typename T, unsigned R, unsigned C>
inline bool operator!=(const Matrix<T, R, C>& a, const Matrix<T, R, C>& b) { return !(a==b); }

template<typename T, unsigned R, unsigned C>
inline Matrix<T, C, R> transpose(const Matrix<T, R, C>& m)
{
	Matrix<T, C, R> t;
	for(unsigned r=0; r<R; ++r)
		for(unsigned c=0; c<C; ++c)
			t(c, r) = m(r, c);
	return t;
}

/**
Gauss-Jordan elimination with partial pivoting on the matrix joined with the
identity.  Per column the pivot is the row at or below the diagonal with the
largest absolute value (the upper row on a tie); a zero pivot means the matrix
is singular.  Rows below are reduced, the pivot row is divided by the pivot,
and after the last column the rows are reduced upwards.
*/
template<typename T, unsigned R, unsigned C>
Matrix<T, R, C>& Matrix<T, R, C>::invert()
{
	static_assert(R==C, "only square matrices have an inverse");
	constexpr unsigned N = R;

	// Row-major working copies, so that every row operation runs over contiguous memory.
	T a[N][N];
	T inv[N][N];
	for(unsigned r=0; r<N; ++r)
		for(unsigned c=0; c<N; ++c)
		{
			a[r][c] = (*this)(r, c);
			inv[r][c] = (r==c ? T(1) : T(0));
		}

#pragma GCC unroll 4
	for(unsigned c=0; c<N; ++c)
	{
		unsigned p = c;
		for(unsigned r=c+1; r<N; ++r)
			if(std::abs(a[r][c])>std::abs(a[p][c]))
				p = r;
		const T pivot = a[p][c];
		if(pivot==T(0))
			throw not_invertible();

		// Swapping a row with itself is harmless and saves a branch.
		for(unsigned j=0; j<N; ++j)
		{
			std::swap(a[p][j], a[c][j]);
			std::swap(inv[p][j], inv[c][j]);
		}

		for(unsigned r=c+1; r<N; ++r)
		{
			const T f = a[r][c]/pivot;
			// Columns up to c of this row are zero from here on and are not read again.
			for(unsigned j=0; j<N; ++j)
			{
				a[r][j] -= f*a[c][j];
				inv[r][j] -= f*inv[c][j];
			}
		}

		for(unsigned j=0; j<N; ++j)
		{
			a[c][j] /= pivot;
			inv[c][j] /= pivot;
		}
	}

	// a is now upper triangular with a unit diagonal; only inv changes from here on.
#pragma GCC unroll 4
	for(unsigned c=N-1; c>0; --c)
		for(unsigned r=0; r<c; ++r)
		{
			const T f = a[r][c];
			for(unsigned j=0; j<N; ++j)
				inv[r][j] -= f*inv[c][j];
		}

	for(unsigned r=0; r<N; ++r)
		for(unsigned c=0; c<N; ++c)
			(*this)(r, c) = inv[r][c];
	return *this;
}

/// The inverse of a square matrix; not_invertible when it is singular.
template<typename T, unsigned N>
inline Matrix<T, N, N> invert(Matrix<T, N, N> m) { return m.invert(); }

} // namespace LinAl
} // namespace Qor

#endif
