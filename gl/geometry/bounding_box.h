#ifndef QOR_GL_GEOMETRY_BOUNDING_BOX_H
#define QOR_GL_GEOMETRY_BOUNDING_BOX_H

#include <stdexcept>
#include "gl/linal/vector.h"

namespace Qor {
namespace Geometry {

/// An axis-aligned box between two corners.
template<typename T, unsigned D>
class BoundingBox
{
public:
	using Vector = LinAl::Vector<T, D>;

private:
	Vector min_pt;
	Vector max_pt;

public:
	/// std::invalid_argument "BoundingBox::BoundingBox" when a minimum exceeds its maximum or is NaN.
	BoundingBox(const Vector& minimum, const Vector& maximum):
		min_pt(minimum),
		max_pt(maximum)
	{
		for(unsigned i=0; i<D; ++i)
			if(!(min_pt[i]<=max_pt[i]))
				throw std::invalid_argument("BoundingBox::BoundingBox");
	}

	const Vector& get_minimum_point() const { return min_pt; }
	const Vector& get_maximum_point() const { return max_pt; }
};

} // namespace Geometry
} // namespace Qor

#endif
