/*
 * Tests the sphere centred on the origin as a shape: its radius check, cloning, bounding box,
 * point containment, ray hits and box coverage, along with the argument checks of the boxes and
 * rays it is queried with. Constructor failures are compared by message through error_text, which
 * yields "<no error>" when nothing is thrown. Ray hits are compared field by field by
 * expect_point. CountingSphere overrides contains to show that coverage is decided through that
 * virtual call.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "gl/geometry/hyper_sphere.h"
#include "tests/gl/error_text.h"

using Box = Qor::Geometry::BoundingBox<float, 3>;
using Ray = Qor::Geometry::Ray<float, 3>;
using HyperSphere = Qor::Geometry::HyperSphere<float, 3>;
using Point = Qor::Geometry::SurfacePoint<float, 3>;
using Vec = Qor::LinAl::Vector<float, 3>;
using QorTest::error_text;
using Qor::Geometry::Coverage;
using Qor::Geometry::FULL_COVERAGE;
using Qor::Geometry::NO_COVERAGE;
using Qor::Geometry::PARTIAL_COVERAGE;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// The distance gets a wider tolerance than the position and normal, as it reaches about 13 here
// while those stay within 1.
void expect_point(const Vec& pos, const Vec& normal, float distance, bool entry, const Point& p)
{
	for(unsigned i=0; i<3; ++i)
	{
		EXPECT_NEAR(pos[i], p.position[i], 1e-6f) << "axis " << i;
		EXPECT_NEAR(normal[i], p.normal[i], 1e-6f) << "axis " << i;
	}
	EXPECT_NEAR(distance, p.distance, 1e-5f);
	EXPECT_EQ(entry, p.entry);
}

// Counts a shape's contains calls, and can move its surface.
class CountingSphere: public HyperSphere
{
public:
	// Mutable because contains is const and still has to count.
	mutable unsigned calls = 0;
	bool everything = false;

	CountingSphere(): HyperSphere(1.0f) { }

	bool contains(const Vec& p) const override
	{
		++calls;
		return everything || HyperSphere::contains(p);
	}
};

} // namespace

TEST(HyperSphere, RadiusMustBePositive)
{
	// NaN compares false with everything, so a plain r<=0 test would let it through. The lambda
	// names its object because HyperSphere(r); would declare a variable r instead of passing the
	// radius.
	for(float r: { 0.0f, -1.0f, NaN, -NaN, INF, -INF })
		EXPECT_EQ("HyperSphere::HyperShpere", error_text<std::invalid_argument>([r]{ HyperSphere s(r); })) << r;

	HyperSphere s(2.5f);
	HyperSphere copy(s);
	EXPECT_EQ(2.5f, copy.get_radius());
	std::unique_ptr<Qor::Geometry::Shape<float, 3>> clone = s.clone();
	// The cast to a reference throws std::bad_cast if the clone has lost its dynamic type.
	EXPECT_EQ(2.5f, dynamic_cast<HyperSphere&>(*clone).get_radius());
	EXPECT_EQ(2u, clone->get_max_ray_intersections());

	Box box = s.get_axis_aligned_bounding_box();
	EXPECT_EQ(Vec(-2.5f, -2.5f, -2.5f), box.get_minimum_point());
	EXPECT_EQ(Vec(2.5f, 2.5f, 2.5f), box.get_maximum_point());
}

TEST(HyperSphere, Contains)
{
	HyperSphere s(1.0f);
	// The surface counts as inside. Off the axes, 0.36+0.6241 = 0.9841 is within the squared
	// radius, while 0.36+0.6561 = 1.0161 is not.
	EXPECT_TRUE(s.contains(Vec(1, 0, 0)));
	EXPECT_TRUE(s.contains(Vec(0, 0, -1)));
	EXPECT_TRUE(s.contains(Vec(0.6f, 0.0f, 0.79f)));
	EXPECT_FALSE(s.contains(Vec(0.6f, 0.0f, 0.81f)));
	EXPECT_FALSE(s.contains(Vec(0, 1.0001f, 0)));
}

TEST(HyperSphere, BoxesAreChecked)
{
	// A box may have zero size, but its minimum must not exceed its maximum on any axis (here y, 2
	// against 1), and NaN is refused.
	EXPECT_EQ("<no error>", error_text<std::invalid_argument>([]{ Box(Vec(1, 1, 1), Vec(1, 1, 1)); }));
	EXPECT_EQ("BoundingBox::BoundingBox", error_text<std::invalid_argument>([]{ Box(Vec(0, 2, 0), Vec(1, 1, 1)); }));
	EXPECT_EQ("BoundingBox::BoundingBox", error_text<std::invalid_argument>([]{ Box(Vec(0, 0, NaN), Vec(1, 1, 1)); }));
}

TEST(HyperSphere, RayIntersections)
{
	HyperSphere s(1.0f);
	Point p[3];
	const Vec plus_z(0, 0, 1);

	// The ray starts 5 from the centre of a unit sphere, so it enters at distance 4 and leaves at
	// 6; hits are stored nearest first.
	Ray through(Vec(0, 0, -5), plus_z);
	ASSERT_EQ(2u, s.get_intersections(through, p, 2));
	expect_point(Vec(0, 0, -1), Vec(0, 0, -1), 4, true, p[0]);
	expect_point(Vec(0, 0, 1), Vec(0, 0, 1), 6, false, p[1]);

	// Resetting the second element shows that a limit of one leaves it untouched.
	p[1] = Point();
	ASSERT_EQ(1u, s.get_intersections(through, p, 1));
	expect_point(Vec(0, 0, -1), Vec(0, 0, -1), 4, true, p[0]);
	EXPECT_EQ(0.0f, p[1].distance);

	// A null array still gives the count, which the size argument continues to cap.
	EXPECT_EQ(2u, s.get_intersections(through, nullptr, 2));
	EXPECT_EQ(1u, s.get_intersections(through, nullptr, 1));
	EXPECT_EQ(0u, s.get_intersections(through, p, 0));

	// The ray's third argument limits its length: 5 reaches the entry at 4 but not the exit at 6,
	// and 3.5 reaches neither.
	ASSERT_EQ(1u, s.get_intersections(Ray(Vec(0, 0, -5), plus_z, 5), p, 2));
	expect_point(Vec(0, 0, -1), Vec(0, 0, -1), 4, true, p[0]);
	EXPECT_EQ(0u, s.get_intersections(Ray(Vec(0, 0, -5), plus_z, 3.5f), p, 2));

	// From the centre only the exit counts; it comes first in the array.
	ASSERT_EQ(1u, s.get_intersections(Ray(Vec(0, 0, 0), plus_z), p, 2));
	expect_point(Vec(0, 0, 1), Vec(0, 0, 1), 1, false, p[0]);

	// A touching ray meets the same point twice.
	ASSERT_EQ(2u, s.get_intersections(Ray(Vec(1, 0, -5), plus_z), p, 2));
	expect_point(Vec(1, 0, 0), Vec(1, 0, 0), 5, true, p[0]);
	expect_point(Vec(1, 0, 0), Vec(1, 0, 0), 5, false, p[1]);

	EXPECT_EQ(0u, s.get_intersections(Ray(Vec(1.01f, 0, -5), plus_z), p, 2));
	// Pointing away, and behind the start.
	EXPECT_EQ(0u, s.get_intersections(Ray(Vec(0, 0, 5), plus_z), p, 2));

	// The direction is made unit length.
	Ray slanted(Vec(0, -10, -10), Vec(0, 3, 3));
	EXPECT_NEAR(1.0f, std::sqrt(Qor::LinAl::dot(slanted.get_direction(), slanted.get_direction())), 1e-6f);
	ASSERT_EQ(2u, s.get_intersections(slanted, p, 2));
	// The start is sqrt(200) = 14.14 from the centre and the line runs through it, so the entry
	// lies at 13.14. That distance is right only if the direction (0, 3, 3) was normalised.
	const float h = std::sqrt(0.5f);
	expect_point(Vec(0, -h, -h), Vec(0, -h, -h), std::sqrt(200.0f)-1, true, p[0]);
}

TEST(HyperSphere, RayNeedsADirection)
{
	for(const Vec& d: { Vec(0, 0, 0), Vec(0, NaN, 1), Vec(INF, 0, 0) })
		EXPECT_EQ("Ray::Ray", error_text<std::invalid_argument>([&]{ Ray r(Vec(1, 2, 3), d); }));

	// Tiny and huge directions still normalise.
	for(float scale: { 1e-30f, 1e30f })
	{
		// Squaring 1e-30 underflows a float and squaring 1e30 overflows it, so a length computed
		// naively in float would be zero or infinite.
		Ray r(Vec(0, 0, 0), Vec(scale, scale, 0));
		EXPECT_NEAR(std::sqrt(0.5f), r.get_direction().x, 1e-6f) << scale;
		EXPECT_NEAR(std::sqrt(0.5f), r.get_direction().y, 1e-6f) << scale;
	}
}

TEST(HyperSphere, Coverage)
{
	HyperSphere s(1.0f);
	struct Case
	{
		Vec min;
		Vec max;
		Coverage expected;
	};
	// The squared distance of the box point nearest the origin separates none from partial:
	// 2*0.7*0.7 = 0.98 touches the sphere, 2*0.71*0.71 = 1.0082 does not. For full coverage the
	// farthest corner must be inside too, as with 3*0.25 = 0.75 in the first row.
	const Case cases[] = {
		{ Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f), FULL_COVERAGE },
		{ Vec(0.9f, -1, -1), Vec(2, 1, 1), PARTIAL_COVERAGE },
		{ Vec(1, 1, 1), Vec(2, 2, 2), NO_COVERAGE },
		{ Vec(-2, -2, -2), Vec(2, 2, 2), PARTIAL_COVERAGE },
		// Near the sphere only at an edge, not at a corner: (0.7, 0.7, 0) is inside.
		{ Vec(0.7f, 0.7f, -5), Vec(3, 3, 5), PARTIAL_COVERAGE },
		{ Vec(0.71f, 0.71f, -5), Vec(3, 3, 5), NO_COVERAGE },
		{ Vec(-3, -3, -3), Vec(-0.5f, -0.5f, -0.5f), PARTIAL_COVERAGE },
		{ Vec(-0.1f, 0.2f, 0.3f), Vec(0.1f, 0.3f, 0.4f), FULL_COVERAGE },
	};
	for(const Case& c: cases)
		EXPECT_EQ(c.expected, s.get_coverage(Box(c.min, c.max))) << c.min.x << " " << c.min.y << " " << c.min.z;

	// Coverage asks contains through the virtual slot, at most nine times.
	CountingSphere counting;
	EXPECT_EQ(NO_COVERAGE, counting.get_coverage(Box(Vec(1, 1, 1), Vec(2, 2, 2))));
	// A box has eight corners, so nine calls leave room for one further point.
	EXPECT_EQ(9u, counting.calls);
	// The same box, wholly outside the unit sphere, now counts as covered, which can only come
	// from the override's answer.
	counting.everything = true;
	EXPECT_EQ(FULL_COVERAGE, counting.get_coverage(Box(Vec(1, 1, 1), Vec(2, 2, 2))));
}
