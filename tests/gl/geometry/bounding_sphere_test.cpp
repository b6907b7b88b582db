/*
 * Checks that from_points builds a sphere that holds its whole input. Small sets are compared with
 * centres and radii worked out by hand, covering the empty state, single and repeated points and
 * the step that grows the sphere. Random clouds of many sizes and shapes are tested for
 * containment alone, with some room for rounding.
 */
#include <cmath>
#include <list>
#include <random>
#include <vector>
#include <gtest/gtest.h>
#include "gl/geometry/bounding_sphere.h"

using Sphere = Qor::Geometry::BoundingSphere<float, 3>;
using Vec = Qor::LinAl::Vector<float, 3>;

namespace {

Sphere of(const std::vector<Vec>& points)
{
	return Sphere::from_points(points.begin(), points.end());
}

// EXPECT_FLOAT_EQ allows four units in the last place, so a coordinate expected to be zero has to
// come out as practically zero.
void expect_sphere(const Vec& center, float radius, const Sphere& s)
{
	EXPECT_FALSE(s.is_empty());
	for(unsigned i=0; i<3; ++i)
		EXPECT_FLOAT_EQ(center[i], s.get_center()[i]) << "axis " << i;
	EXPECT_FLOAT_EQ(radius, s.get_radius());
}

} // namespace

TEST(BoundingSphere, SmallSets)
{
	Sphere none = of({ });
	EXPECT_TRUE(none.is_empty());
	EXPECT_EQ(Vec(0, 0, 0), none.get_center());
	EXPECT_EQ(0.0f, none.get_radius());
	EXPECT_TRUE(Sphere().is_empty());

	// The sphere of one point also passes through the origin.
	const Vec p(2, -4, 4);
	// p has length sqrt(4+16+16) = 6, hence the radius 3; repeating the point must not change the
	// result.
	expect_sphere(p*0.5f, 3.0f, of({ p }));
	expect_sphere(p*0.5f, 3.0f, of({ p, p, p }));

	// Points at the origin give the same centre and radius as no points, so is_empty is what tells
	// the two apart.
	Sphere origin = of({ Vec(0, 0, 0), Vec(0, 0, 0) });
	EXPECT_FALSE(origin.is_empty());
	EXPECT_EQ(Vec(0, 0, 0), origin.get_center());
	EXPECT_EQ(0.0f, origin.get_radius());

	expect_sphere(Vec(0, 0, 0), 1.0f, of({ Vec(-1, 0, 0), Vec(1, 0, 0) }));
	expect_sphere(Vec(0, 0, 0), 1.0f, of({ Vec(-1, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0) }));

	/* (0, 3, 0) is farthest from the origin, (-1, 0, 0) the first farthest from
	it; (1, 0, 0) then lies outside and the sphere grows towards it, keeping
	its far side. */
	const Vec c0(-0.5f, 1.5f, 0);
	// Half the distance between the first two points is sqrt(10)/2 = 1.581, and (1, 0, 0) is 2.121
	// from c0. The grown radius is (2.121+1.581)/2 = 1.851, and the centre moves by the
	// difference, 0.270, towards the new point.
	const float r0 = std::sqrt(2.5f);
	const float d = std::sqrt(4.5f);
	expect_sphere(c0+Vec(1.5f, -1.5f, 0)*((1-r0/d)*0.5f), (d+r0)*0.5f,
		of({ Vec(-1, 0, 0), Vec(0, 3, 0), Vec(1, 0, 0) }));
}

TEST(BoundingSphere, WorksOnAnyForwardRange)
{
	std::list<Vec> points{ Vec(0, 0, 5), Vec(0, 0, -5) };
	expect_sphere(Vec(0, 0, 0), 5.0f, Sphere::from_points(points.begin(), points.end()));
	const Vec array[] = { Vec(3, 0, 0) };
	expect_sphere(Vec(1.5f, 0, 0), 1.5f, Sphere::from_points(array, array+1));
}

TEST(BoundingSphere, RandomCloudsAreContained)
{
	std::mt19937 rng(28);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::uniform_real_distribution<float> log_scale(-3.0f, 4.0f);
	for(unsigned trial=0; trial<200; ++trial)
	{
		const float scale = std::pow(10.0f, log_scale(rng));
		const Vec offset(unit(rng)*scale*3, unit(rng)*scale*3, unit(rng)*scale*3);
		const unsigned n = 1+rng()%500;
		std::vector<Vec> points;
		// Multiples of 3 shrink y to a hundredth and multiples of 5 set z to zero before the
		// offset, so trial 15 is a needle along x.
		for(unsigned i=0; i<n; ++i)
		{
			// Some clouds are flat or needle-shaped.
			Vec v(unit(rng)*scale, unit(rng)*scale*(trial%3 ? 1.0f : 0.01f), unit(rng)*scale*(trial%5 ? 1.0f : 0.0f));
			points.push_back(v+offset);
		}
		Sphere s = of(points);
		ASSERT_FALSE(s.is_empty());
		for(const Vec& p: points)
		{
			const double dx = p.x-s.get_center().x;
			const double dy = p.y-s.get_center().y;
			const double dz = p.z-s.get_center().z;
			const double dist = std::sqrt(dx*dx+dy*dy+dz*dz);
			// The slack is relative because the scale runs from 0.001 to 10000, where one fixed
			// tolerance could not suit both ends.
			ASSERT_LE(dist, s.get_radius()*(1+1e-5)) << "trial " << trial;
		}
	}
}
