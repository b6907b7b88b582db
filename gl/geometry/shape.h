#ifndef QOR_GL_GEOMETRY_SHAPE_H
#define QOR_GL_GEOMETRY_SHAPE_H

#include <memory>
#include "gl/geometry/bounding_box.h"
#include "gl/geometry/ray.h"
#include "gl/geometry/surface_point.h"

namespace Qor {
namespace Geometry {

/// How much of a box a shape covers.
enum Coverage
{
	/// They do not meet.
	NO_COVERAGE = 0,
	/// They overlap.
	PARTIAL_COVERAGE = 2,
	/// The box lies wholly inside the shape.
	FULL_COVERAGE = 3
};

/// A solid in D dimensions that answers containment, bounds, ray hits and box coverage.
template<typename T, unsigned D>
class Shape
{
protected:
	Shape() = default;
	Shape(const Shape&) = default;
	Shape& operator=(const Shape&) = default;

public:
	virtual ~Shape() = default;

	virtual std::unique_ptr<Shape> clone() const = 0;
	virtual BoundingBox<T, D> get_axis_aligned_bounding_box() const = 0;
	/// Points on the surface are inside.
	virtual bool contains(const LinAl::Vector<T, D>&) const = 0;
	/// The most surface points that one ray can meet.
	virtual unsigned get_max_ray_intersections() const = 0;
	/** Writes up to capacity points where the ray meets the surface, in
	order along the ray, and returns how many; points may be null. */
	virtual unsigned get_intersections(const Ray<T, D>&, SurfacePoint<T, D>* points, unsigned capacity) const = 0;
	virtual Coverage get_coverage(const BoundingBox<T, D>&) const = 0;
};

} // namespace Geometry
} // namespace Qor

#endif
