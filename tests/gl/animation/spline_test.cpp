/*
 * Checks one-dimensional splines built from Bezier knots, with expected values worked out by hand.
 * Knots come as a key, then two control points and a key for each segment, so n segments need 3n+1
 * knots. The constructor passes its segments through add_segment, so the limit on their number
 * holds on both routes.
 */
#include <cmath>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include "gl/animation/spline.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

using Knot = Spline<1>::Knot;

// Only a key's time matters; the tests give control points arbitrary times, such as 0 inside a
// segment from 1 to 3.
Knot knot(double t, double v)
{
	Knot k;
	k.time = t;
	k.values[0] = v;
	return k;
}

double value_at(const Spline<1>& s, double t)
{
	double v;
	s.evaluate(t, &v);
	return v;
}

} // namespace

TEST(Spline, Errors)
{
	EXPECT_EQ("BezierSpline::BezierSpline", error_text<std::invalid_argument>([]{ BezierSpline<1>(std::vector<Knot>()); }));
	// Three knots are one short of a single segment.
	EXPECT_EQ("BezierSpline::BezierSpline", error_text<std::invalid_argument>([]{
		BezierSpline<1>(std::vector<Knot>(3, knot(0, 0))); }));
	Spline<1>::Polynomial p;
	EXPECT_EQ("Spline::add_segment", error_text<std::logic_error>([&]{ Spline<1>().add_segment(&p, 1); }));
}

TEST(Spline, EvaluatesAndExtrapolatesTheEndSegments)
{
	// A cubic 0, 1, 1, 0 over [1, 3] and a line 0 to 3 over [3, 4].
	BezierSpline<1> s({ knot(1, 0), knot(0, 1), knot(0, 1), knot(3, 0), knot(0, 1), knot(0, 2), knot(4, 3) });
	ASSERT_EQ(2u, s.get_n_segments());
	// At t = 2, s is 0.5 and the two middle terms give 0.375 each. Past the end the last line
	// continues: 3*(5-3) = 6.
	EXPECT_NEAR(0.75, value_at(s, 2), 1e-12);
	EXPECT_NEAR(0.0, value_at(s, 3), 1e-12);
	EXPECT_NEAR(1.5, value_at(s, 3.5), 1e-12);
	EXPECT_NEAR(6.0, value_at(s, 5), 1e-12);
	// Before the first knot: the first cubic, 3s(1-s) with s = -0.5.
	EXPECT_NEAR(-2.25, value_at(s, 0), 1e-12);
	// get_knot counts keys, not control points, so index 2 is the end of the second segment.
	EXPECT_EQ(3.0, s.get_knot(2).values[0]);
	EXPECT_EQ(4.0, s.get_knot(2).time);

	// Copying to the base type keeps the segments, and evaluation needs nothing else.
	Spline<1> copy(s);
	EXPECT_EQ(2u, copy.get_n_segments());
	EXPECT_EQ(value_at(s, 3.5), value_at(copy, 3.5));
	EXPECT_EQ(0.0, value_at(Spline<1>(), 1));
}

TEST(Spline, KeysAtOneTimeJump)
{
	// 0 at 0, then 1 and 5 both at 1, then 5 at 2.
	BezierSpline<1> s({ knot(0, 0), knot(0, 0), knot(0, 1), knot(1, 1), knot(1, 2), knot(1, 4), knot(1, 5),
		knot(1, 5), knot(2, 5), knot(2, 5) });
	// The middle segment has no length. At exactly 1 the earlier segment's end value holds, and
	// just after it the later segment takes over; dividing by the zero length would give a value
	// that is not finite.
	EXPECT_EQ(1.0, value_at(s, 1));
	EXPECT_EQ(5.0, value_at(s, 1.0000001));
	EXPECT_EQ(5.0, value_at(s, 1.5));
	for(double t: { -1.0, 0.5, 1.0, 3.0 })
		EXPECT_TRUE(std::isfinite(value_at(s, t))) << t;

	// A single instant: the constant of its end key everywhere.
	BezierSpline<1> instant({ knot(2, 1), knot(2, 2), knot(2, 3), knot(2, 4) });
	EXPECT_EQ(4.0, value_at(instant, 0));
	EXPECT_EQ(4.0, value_at(instant, 9));
}

TEST(Spline, RefusesTheSegmentBeyondTheCount)
{
	std::vector<Knot> points(3*Spline<1>::MAX_SEGMENTS+1, knot(0, 1));
	// Integer division gives the keys, at every third point, the times 0, 1, 2 and so on.
	for(unsigned i=0; i<points.size(); ++i)
		points[i].time = i/3;
	BezierSpline<1> full(points);
	EXPECT_EQ(65535u, full.get_n_segments());

	Spline<1>::Polynomial p;
	EXPECT_EQ("Spline::add_segment", error_text<std::length_error>([&]{ full.add_segment(&p, 1e6); }));
	EXPECT_EQ(65535u, full.get_n_segments());

	// Three more points make exactly one segment too many.
	points.resize(points.size()+3, knot(1e6, 1));
	EXPECT_EQ("Spline::add_segment", error_text<std::length_error>([&]{ BezierSpline<1> s(points); }));
}
