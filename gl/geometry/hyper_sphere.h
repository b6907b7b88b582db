#ifndef QOR_GL_GEOMETRY_HYPER_SPHERE_H
#define QOR_GL_GEOMETRY_HYPER_SPHERE_H

#include <cmath>
#include <memory>
#include <stdexcept>
#include "gl/geometry/shape.h"

namespace Qor {
namespace Geometry {

/// A solid sphere of a given radius about the origin of its own space.
template<typename T, unsigned D>
class HyperSphere: public Shape<T, D>
{
public:
	using Vector = LinAl::Vector<T, D>;

private:
	T radius;

public:
	/// std::invalid_argument "HyperSphere::HyperShpere" unless the radius is finite and greater than 0.
	explicit HyperSphere(T r): radius(r) { check_radius(); }
	HyperSphere(const HyperSphere& other): Shape<T, D>(other), radius(other.radius) { check_radius(); }
	HyperSphere& operator=(const HyperSphere&) = default;

	T get_radius() const { return radius; }

	std::unique_ptr<Shape<T, D>> clone() const override { return std::make_unique<HyperSphere>(*this); }

	BoundingBox<T, D> get_axis_aligned_bounding_box() const override
	{
		Vector extent;
		for(unsigned i=0; i<D; ++i)
			extent[i] = radius;
		return BoundingBox<T, D>(-extent, extent);
	}

	bool contains(const Vector& point) const override { return radius*radius>=LinAl::dot(point, point); }

	unsigned get_max_ray_intersections() const override { return 2; }

	unsigned get_intersections(const Ray<T, D>& ray, SurfacePoint<T, D>* points, unsigned capacity) const override
	{
		const Vector& start = ray.get_start();
		const Vector& dir = ray.get_direction();
		const T t0 = LinAl::dot(start, dir);
		const Vector nearest = start-dir*t0;
		const T chord_sq = radius*radius-LinAl::dot(nearest, nearest);
		if(chord_sq<T(0) || !capacity)
			return 0;

		const T h = std::sqrt(chord_sq);
		const T limit = ray.get_limit();
		auto counts = [limit](T t){ return t>=T(0) && (limit==T(0) || t<=limit); };

		unsigned n = 0;
		const T t1 = -t0-h;
		if(counts(t1))
		{
			if(points)
				points[n] = make_point(ray, t1, true);
			if(++n==capacity)
				return n;
		}
		const T t2 = h-t0;
		if(counts(t2))
		{
			if(points)
				points[n] = make_point(ray, t2, false);
			++n;
		}
		return n;
	}

	/// Exact for a sphere; asks contains through the virtual slot, so a derived shape's answer counts.
	Coverage get_coverage(const BoundingBox<T, D>& box) const override
	{
		const Vector& lo = box.get_minimum_point();
		const Vector& hi = box.get_maximum_point();

		Vector far;
		unsigned straddle = 0;
		for(unsigned k=0; k<D; ++k)
		{
			far[k] = std::fmax(std::fabs(lo[k]), std::fabs(hi[k]));
			if(lo[k]<T(0) && hi[k]>T(0))
				straddle |= 1u<<k;
		}
		if(this->contains(far))
			return FULL_COVERAGE;

		// The corners on the axes the box does not straddle; the nearest point of the box is among them.
		for(unsigned i=0; i<(1u<<D); ++i)
		{
			if(i&straddle)
				continue;
			Vector test;
			for(unsigned k=0; k<D; ++k)
				test[k] = ((straddle>>k)&1 ? T(0) : (i>>k)&1 ? hi[k] : lo[k]);
			if(this->contains(test))
				return PARTIAL_COVERAGE;
		}
		return NO_COVERAGE;
	}

private:
	void check_radius() const
	{
		// A NaN or infinite radius would only carry NaNs into every answer.
		if(!(radius>T(0)) || !std::isfinite(radius))
			throw std::invalid_argument("HyperSphere::HyperShpere");
	}

	static SurfacePoint<T, D> make_point(const Ray<T, D>& ray, T t, bool entry)
	{
		SurfacePoint<T, D> p;
		p.position = ray.get_start()+ray.get_direction()*t;
		p.normal = p.position/LinAl::length(p.position);
		p.distance = t;
		p.entry = entry;
		return p;
	}
};

extern template class HyperSphere<float, 3>;

} // namespace Geometry
} // namespace Qor

#endif
