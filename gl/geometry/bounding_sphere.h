#ifndef QOR_GL_GEOMETRY_BOUNDING_SPHERE_H
#define QOR_GL_GEOMETRY_BOUNDING_SPHERE_H

#include <cmath>
#include "gl/linal/vector.h"

namespace Qor {
namespace Geometry {

/**
The bounds a renderable reports: a centre, a radius, and an empty flag for a
sphere of no known extent, which users treat as visible everywhere.
*/
template<typename T, unsigned D>
class BoundingSphere
{
public:
	using Vector = LinAl::Vector<T, D>;

private:
	Vector center;
	T radius = T(0);
	bool empty = true;

public:
	/// Empty: centre at the origin, radius 0.
	BoundingSphere() = default;
	BoundingSphere(const Vector& c, T r): center(c), radius(r), empty(false) { }

	/** An approximate smallest sphere around the points, in three passes and
	without allocating; no points give an empty sphere.  It holds every point
	within float precision. */
	template<typename Iter>
	static BoundingSphere from_points(Iter begin, Iter end);

	const Vector& get_center() const { return center; }
	T get_radius() const { return radius; }
	bool is_empty() const { return empty; }
};

template<typename T, unsigned D>
template<typename Iter>
BoundingSphere<T, D> BoundingSphere<T, D>::from_points(Iter begin, Iter end)
{
	if(begin==end)
		return BoundingSphere();

	// Far from the origin, then far from that: the first of equal candidates stays.
	Vector a;
	T best = T(0);
	for(Iter i=begin; i!=end; ++i)
	{
		const T d = LinAl::dot(*i, *i);
		if(d>best)
		{
			a = *i;
			best = d;
		}
	}

	Vector b;
	best = T(0);
	for(Iter i=begin; i!=end; ++i)
	{
		const Vector v = *i-a;
		const T d = LinAl::dot(v, v);
		if(d>best)
		{
			b = *i;
			best = d;
		}
	}

	Vector c = (a+b)*T(0.5);
	const Vector ab = b-a;
	T r_sq = LinAl::dot(ab, ab)*T(0.25);
	T r = std::sqrt(r_sq);

	// Grow towards each point left outside, keeping the far side of the sphere where it is.
	for(Iter i=begin; i!=end; ++i)
	{
		const Vector v = *i-c;
		const T d_sq = LinAl::dot(v, v);
		if(d_sq>r_sq)
		{
			const T d = std::sqrt(d_sq);
			const T grown = (d+r)*T(0.5);
			c += v*((T(1)-r/d)*T(0.5));
			r = grown;
			r_sq = grown*grown;
		}
	}

	return BoundingSphere(c, r);
}

} // namespace Geometry
} // namespace Qor

#endif
