/*
 * Checks the curves that an Animation builds from its keyframes: their shape between keys, their
 * values outside the keys, and how transforms are split into curves. Most tests fill a Builder and
 * read values through an iterator advanced from the start. Where the time lies outside the
 * animation or an exception is expected, they call a curve's apply() directly. Uniform curves come
 * after the transform curves, so get_n_transform_curves() is also the index of the first uniform
 * curve.
 */
#include <cmath>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include "gl/animation/animation.h"
#include "gl/animation/animation_curve.h"
#include "gl/error.h"
#include "tests/gl/animation/units.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::Time::TimeDelta;
using QorTest::error_text;
using QorTest::pi;
using QorTest::seconds;

namespace {

/// Keyframes that own what they are built from, added in order.
class Builder
{
public:
	Animation anim;

	KeyFrame& from(const Transform& t)
	{
		// Held by pointer, so that the references already returned and given to the animation stay
		// valid when the vector grows.
		frames.push_back(std::make_unique<KeyFrame>());
		frames.back()->set_transform(t);
		return *frames.back();
	}

	KeyFrame& uniform(float v)
	{
		frames.push_back(std::make_unique<KeyFrame>());
		frames.back()->set_uniform("u", KeyFrame::AnimatedUniform(1, v, 0, 0, 0));
		return *frames.back();
	}

	float x_at(double s) const
	{
		Animation::Iterator it(anim);
		it += seconds(s);
		// Element 12 is the x translation of the column-major matrix.
		return it.get_matrix()[12];
	}

	float uniform_at(double s) const
	{
		Animation::Iterator it(anim);
		it += seconds(s);
		// Builder names its uniform "u" in every keyframe, so index 0 is the only one there is.
		return it.get_uniform(0).values[0];
	}

private:
	std::vector<std::unique_ptr<KeyFrame>> frames;
};

Transform position(float x, float y, float z)
{
	Transform t;
	t.set_position(Vector3(x, y, z));
	return t;
}

} // namespace

TEST(AnimationCurves, LinearSegmentsExtrapolate)
{
	Builder b;
	b.anim.set_looping(true);
	b.anim.add_keyframe(seconds(0), b.uniform(0));
	b.anim.add_keyframe(seconds(2), b.uniform(4));
	// Evaluated straight from the curve, since the iterator keeps its time inside the animation.
	KeyFrame::AnimatedUniform u(0, 0, 0, 0, 0);
	const Animation::Curve& c = b.anim.get_curve(b.anim.get_n_transform_curves());
	// The segment rises by 4 in 2 s, so the line gives 2*t on both sides of it: 6 at 3 s and -2 at
	// -1 s.
	for(auto [t, v]: { std::pair{ 1.0f, 2.0f }, { 3.0f, 6.0f }, { -1.0f, -2.0f } })
	{
		c.apply(t, u);
		EXPECT_NEAR(v, u.values[0], 1e-6f) << t;
		// u starts with size 0, so the 1 was written by the curve.
		EXPECT_EQ(1u, u.size);
	}
}

TEST(AnimationCurves, ControlKeyframesShapeTheSegment)
{
	// One control keyframe makes a quadratic Bezier curve over 0, 3, 3: at the middle
	// 0.25*0+0.5*3+0.25*3 = 2.25.
	Builder quad;
	quad.anim.add_keyframe(seconds(0), quad.uniform(0));
	quad.anim.add_control_keyframe(quad.uniform(3));
	quad.anim.add_keyframe(seconds(1), quad.uniform(3));
	EXPECT_NEAR(2.25f, quad.uniform_at(0.5), 1e-6f);

	// Slopes of 0 put the inner points on the ends, giving a cubic over 0, 0, 3, 3. It passes 1.5
	// in the middle but starts flat: at 0.001 it is about 9e-6, where a straight line would
	// already be at 0.003 and fail the 1e-4 tolerance.
	Builder flat;
	flat.anim.add_keyframe(seconds(0), flat.uniform(0));
	flat.anim.add_keyframe(seconds(1), flat.uniform(3), 0.0f, 0.0f);
	EXPECT_NEAR(1.5f, flat.uniform_at(0.5), 1e-6f);
	EXPECT_NEAR(0.0f, flat.uniform_at(0.001), 1e-4f);
	EXPECT_NEAR(3.0f, flat.uniform_at(0.999), 1e-4f);

	// Slopes are relative to the segment's own rise. With 1 and 1 the inner points are 1 and 2,
	// evenly spaced between 0 and 3, so the cubic is the straight line and gives 0.75 at a
	// quarter.
	Builder straight;
	straight.anim.add_keyframe(seconds(0), straight.uniform(0));
	straight.anim.add_keyframe(seconds(1), straight.uniform(3), 1.0f, 1.0f);
	EXPECT_NEAR(0.75f, straight.uniform_at(0.25), 1e-6f);
}

TEST(AnimationCurves, TooManyControlKeyframes)
{
	Builder b;
	b.anim.add_keyframe(seconds(0), b.uniform(0));
	for(unsigned i=0; i<3; ++i)
		b.anim.add_control_keyframe(b.uniform(1));
	// Three controls and two ends are five points, one more than a cubic takes. Adding the
	// controls succeeds; the error comes from the keyframe that closes the segment.
	EXPECT_EQ("too many control keyframes", error_text<std::logic_error>([&]{ b.anim.add_keyframe(seconds(1), b.uniform(2)); }));

	// A control keyframe without the uniform does not count for its curve.
	Builder ok;
	ok.anim.add_keyframe(seconds(0), ok.uniform(0));
	ok.anim.add_control_keyframe(ok.uniform(1));
	ok.anim.add_control_keyframe(ok.from(Transform()));
	ok.anim.add_control_keyframe(ok.uniform(1));
	// Three controls were added but only two carry "u", so its curve is a cubic over 0, 1, 1, 2.
	ok.anim.add_keyframe(seconds(1), ok.uniform(2));
	EXPECT_TRUE(std::isfinite(ok.uniform_at(0.5)));
}

TEST(AnimationCurves, SingleKeyAndCurveAfterItsLastKey)
{
	Builder single;
	single.anim.add_keyframe(seconds(0), single.uniform(7));
	EXPECT_EQ(7.0f, single.uniform_at(0));
	KeyFrame::AnimatedUniform u(0, 0, 0, 0, 0);
	// A single key gives a constant, even far past the end of the animation.
	single.anim.get_curve(single.anim.get_n_transform_curves()).apply(100.0f, u);
	EXPECT_EQ(7.0f, u.values[0]);

	// Only the keyframes at 0 s and 1 s give the uniform; the last one, at 2 s, does not.
	Builder b;
	b.anim.add_keyframe(seconds(0), b.uniform(0));
	b.anim.add_keyframe(seconds(1), b.uniform(1));
	b.anim.add_keyframe(seconds(2), b.from(Transform()));
	// The last uniform segment rises by 1 per second, and the curve follows that line on to 2 at 2
	// s instead of holding 1.
	EXPECT_NEAR(2.0f, b.uniform_at(2), 1e-6f);
}

TEST(AnimationCurves, TransformVectorsAreSplitByMask)
{
	struct Row
	{
		std::vector<Transform> keys;
		std::vector<std::pair<int, int>> curves;   // target, component
	};
	Transform xyz = position(1, 2, 3);
	Transform rot;
	rot.set_euler(Vector3(0, 0, 1));
	// A vector that every keyframe sets gets one curve with component -1. In the second row each
	// vector is absent from some keyframe, so it gets a curve for each component, listed from 2
	// down to 0. A vector that no keyframe sets gets no curve.
	const Row rows[] =
	{
		{ { xyz, xyz }, { { Animation::POSITION, -1 } } },
		{ { xyz, rot, xyz }, { { Animation::POSITION, 2 }, { Animation::POSITION, 1 }, { Animation::POSITION, 0 },
			{ Animation::EULER, 2 }, { Animation::EULER, 1 }, { Animation::EULER, 0 } } },
		{ { Transform(), Transform() }, { } },
	};
	for(const Row& r: rows)
	{
		Builder b;
		for(std::size_t i=0; i<r.keys.size(); ++i)
			b.anim.add_keyframe(seconds(i), b.from(r.keys[i]));
		ASSERT_EQ(r.curves.size(), b.anim.get_n_transform_curves());
		for(std::size_t i=0; i<r.curves.size(); ++i)
		{
			EXPECT_EQ(r.curves[i].first, b.anim.get_curve(i).get_target());
			EXPECT_EQ(r.curves[i].second, b.anim.get_curve(i).get_component());
		}
	}

	// Only the middle keyframe sets the position: constant there.
	Builder mid;
	mid.anim.add_keyframe(seconds(0), mid.from(Transform()));
	mid.anim.add_keyframe(seconds(1), mid.from(position(4, 0, 0)));
	mid.anim.add_keyframe(seconds(2), mid.from(Transform()));
	// The position is absent from the outer keyframes, so it is split into three component curves,
	// each with a single key at 1 s. They give 4 before that key as well as after it.
	ASSERT_EQ(3u, mid.anim.get_n_transform_curves());
	for(double t: { 0.0, 1.0, 2.0 })
		EXPECT_NEAR(4.0f, mid.x_at(t), 1e-6f);
}

TEST(AnimationCurves, EulerAnglesInterpolateAsNumbers)
{
	Builder b;
	Transform from, to;
	from.set_euler(Vector3(0, 0, 170*pi/180));
	to.set_euler(Vector3(0, 0, -170*pi/180));
	b.anim.add_keyframe(seconds(0), b.from(from));
	b.anim.add_keyframe(seconds(1), b.from(to));
	Animation::Iterator it(b.anim);
	it += seconds(0.5);
	Matrix m = it.get_matrix();
	// Through 0 degrees, not through 180.
	EXPECT_NEAR(1.0f, m[0], 1e-5f);
	// For a turn about z, m[0] and m[1] are the cosine and sine of the angle. The sine is 0 at 180
	// degrees too, so it is m[0] that tells the two ways apart: it would be -1 there.
	EXPECT_NEAR(0.0f, m[1], 1e-5f);
}

TEST(AnimationCurves, ApplyToMatrixRefusesUniformsAndOtherWidths)
{
	Matrix m;
	Animation::ValueCurve<2> wide(Animation::POSITION, -1, Spline<2>());
	Animation::ValueCurve<1> uniform(Animation::UNIFORM, -1, Spline<1>());
	Animation::ValueCurve<4> four(Animation::UNIFORM, -1, Spline<4>());
	for(const Animation::Curve* c: { static_cast<const Animation::Curve*>(&wide), static_cast<const Animation::Curve*>(&uniform),
		static_cast<const Animation::Curve*>(&four) })
		EXPECT_EQ("ValueCurve::apply", error_text<invalid_operation>([&]{ c->apply(0.0f, m); }));

	// Size and values start out different from the expected ones, so apply() must overwrite both:
	// the size becomes the curve's width of 4, and a default spline gives 0.
	KeyFrame::AnimatedUniform u(1, 9, 9, 9, 9);
	four.apply(0.0f, u);
	EXPECT_EQ(4u, u.size);
	EXPECT_EQ(0.0f, u.values[3]);
}

TEST(AnimationCurves, UniformOfControlKeyframesOnlyReadsZero)
{
	Builder b;
	b.anim.add_keyframe(seconds(0), b.from(Transform()));
	b.anim.add_control_keyframe(b.uniform(5));
	b.anim.add_keyframe(seconds(1), b.from(Transform()));
	// The control keyframe alone is enough to register the uniform, yet its value of 5 does not
	// show, since no real keyframe anchors a segment for it.
	ASSERT_EQ(1u, b.anim.get_n_uniforms());
	EXPECT_EQ(0.0f, b.uniform_at(0.5));
}
