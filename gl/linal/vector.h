#ifndef QOR_GL_LINAL_VECTOR_H
#define QOR_GL_LINAL_VECTOR_H

#include <cmath>
#include <type_traits>

namespace Qor {
namespace LinAl {

/// Storage of a vector's components; the small sizes name them x, y, z, w.
template<typename T, unsigned N>
struct VectorComponents
{
	T data[N];

	constexpr T& operator[](unsigned i) { return data[i]; }
	constexpr const T& operator[](unsigned i) const { return data[i]; }
};

template<typename T>
struct VectorComponents<T, 2>
{
	T x, y;

	constexpr T& operator[](unsigned i) { return this->*members[i]; }
	constexpr const T& operator[](unsigned i) const { return this->*members[i]; }

private:
	static constexpr T VectorComponents::*members[2] = { &VectorComponents::x, &VectorComponents::y };
};

template<typename T>
struct VectorComponents<T, 3>
{
	T x, y, z;

	constexpr T& operator[](unsigned i) { return this->*members[i]; }
	constexpr const T& operator[](unsigned i) const { return this->*members[i]; }

private:
	static constexpr T VectorComponents::*members[3] = { &VectorComponents::x, &VectorComponents::y,
		&VectorComponents::z };
};

template<typename T>
struct VectorComponents<T, 4>
{
	T x, y, z, w;

	constexpr T& operator[](unsigned i) { return this->*members[i]; }
	constexpr const T& operator[](unsigned i) const { return this->*members[i]; }

private:
	static constexpr T VectorComponents::*members[4] = { &VectorComponents::x, &VectorComponents::y,
		&VectorComponents::z, &VectorComponents::w };
};

/**
A fixed-size vector of N components of type T.  Loops over the components are
unrolled, so that every index is a constant and the member lookups fold away.
*/
template<typename T, unsigned N>
class Vector: public VectorComponents<T, N>
{
public:
	/// All components zero.
	constexpr Vector(): VectorComponents<T, N>() { }

	/// One value per component.
	template<typename... Args, typename = std::enable_if_t<sizeof...(Args)==N && (N>1)>>
	constexpr Vector(Args... args): VectorComponents<T, N>()
	{
		const T values[N] = { static_cast<T>(args)... };
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] = values[i];
	}

	/// A literal 0 would otherwise be taken for a null pointer.
	Vector(int) = delete;

	/// N components from memory.
	explicit Vector(const T* p): VectorComponents<T, N>()
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] = p[i];
	}

	/// A shorter vector with one more component appended.
	template<unsigned M, typename = std::enable_if_t<M+1==N>>
	constexpr Vector(const Vector<T, M>& v, T last): VectorComponents<T, N>()
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<M; ++i)
			(*this)[i] = v[i];
		(*this)[M] = last;
	}

	static constexpr unsigned size() { return N; }

	Vector& operator+=(const Vector& v)
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] += v[i];
		return *this;
	}

	Vector& operator-=(const Vector& v)
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] -= v[i];
		return *this;
	}

	Vector& operator*=(T s)
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] *= s;
		return *this;
	}

	Vector& operator/=(T s)
	{
#pragma GCC unroll 4
		for(unsigned i=0; i<N; ++i)
			(*this)[i] /= s;
		return *this;
	}
};

using Vector2 = Vector<float, 2>;
using Vector3 = Vector<float, 3>;
using Vector4 = Vector<float, 4>;

template<typename T, unsigned N>
inline Vector<T, N> operator+(Vector<T, N> a, const Vector<T, N>& b) { return a += b; }

template<typename T, unsigned N>
inline Vector<T, N> operator-(Vector<T, N> a, const Vector<T, N>& b) { return a -= b; }

template<typename T, unsigned N>
inline Vector<T, N> operator-(const Vector<T, N>& v)
{
	Vector<T, N> r;
#pragma GCC unroll 4
	for(unsigned i=0; i<N; ++i)
		r[i] = -v[i];
	return r;
}

template<typename T, unsigned N>
inline Vector<T, N> operator*(Vector<T, N> v, T s) { return v *= s; }

template<typename T, unsigned N>
inline Vector<T, N> operator*(T s, Vector<T, N> v) { return v *= s; }

template<typename T, unsigned N>
inline Vector<T, N> operator/(Vector<T, N> v, T s) { return v /= s; }

/// Equal when every component compares equal; a NaN component makes vectors unequal.
template<typename T, unsigned N>
inline bool operator==(const Vector<T, N>& a, const Vector<T, N>& b)
{
#pragma GCC unroll 4
	for(unsigned i=0; i<N; ++i)
		if(!(a[i]==b[i]))
			return false;
	return true;
}

template<typename T, unsigned N>
inline bool operator!=(const Vector<T, N>& a, const Vector<T, N>& b) { return !(a==b); }

template<typename T, unsigned N>
inline T dot(const Vector<T, N>& a, const Vector<T, N>& b)
{
	T sum = a[0]*b[0];
#pragma GCC unroll 4
	for(unsigned i=1; i<N; ++i)
		sum += a[i]*b[i];
	return sum;
}

template<typename T>
inline Vector<T, 3> cross(const Vector<T, 3>& a, const Vector<T, 3>& b)
{
	return Vector<T, 3>(a.y*b.z-a.z*b.y, a.z*b.x-a.x*b.z, a.x*b.y-a.y*b.x);
}

/// Square root of the sum of squares.
template<typename T, unsigned N>
inline T length(const Vector<T, N>& v) { return std::sqrt(dot(v, v)); }

/// The vector divided by its length; a zero vector gives NaN components.
template<typename T, unsigned N>
inline Vector<T, N> normalize(const Vector<T, N>& v) { return v/length(v); }

} // namespace LinAl
} // namespace Qor

#endif
