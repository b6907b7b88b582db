#ifndef QOR_GL_GEOMETRY_RAY_H
#define QOR_GL_GEOMETRY_RAY_H

#include <cmath>
#include <stdexcept>
#include "gl/linal/vector.h"

namespace Qor {
namespace Geometry {

/// A half-line from a start point along a unit direction, optionally cut off at a distance.
template<typename T, unsigned D>
class Ray
{
public:
	using Vector = LinAl::Vector<T, D>;

private:
	Vector start;
	Vector direction;
	T limit;

public:
	/** The direction is made unit length; std::invalid_argument "Ray::Ray"
	when it has none (zero, infinite or NaN).  A limit of 0 means none. */
	Ray(const Vector& s, const Vector& d, T l = T(0)):
		start(s),
		direction(d),
		limit(l)
	{
		// Scaled first, so that neither tiny nor huge components under- or overflow the length.
		T largest = T(0);
		for(unsigned i=0; i<D; ++i)
			largest = std::fmax(largest, std::fabs(d[i]));
		for(unsigned i=0; i<D; ++i)
			if(!std::isfinite(d[i]))
				largest = T(0);
		if(!(largest>T(0)))
			throw std::invalid_argument("Ray::Ray");
		direction /= largest;
		direction /= LinAl::length(direction);
	}

	const Vector& get_start() const { return start; }
	const Vector& get_direction() const { return direction; }
	/// The greatest distance that counts; 0 for no limit.
	T get_limit() const { return limit; }
};

} // namespace Geometry
} // namespace Qor

#endif
