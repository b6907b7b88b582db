/*
 * Exercises Animation and its Iterator on small hand-built keyframes: refused additions, the
 * control keyframes a sloped add generates, uniform numbering, stepping, and event dispatch. The
 * usual path is to add keyframes in time order, then read the list back or move an Iterator with
 * += and look at its position, matrix or events. Events are dispatched after the step, so a
 * recorded event carries the position where the step ended, not the event's own time. Refusals are
 * checked by exception type and exact message through error_text.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_event_observer.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/error.h"
#include "tests/gl/animation/units.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::Time::TimeDelta;
using QorTest::error_text;
using QorTest::seconds;

namespace {

// Only x differs between keyframes built here, so element 12 of an interpolated matrix can be
// compared directly with a hand-computed number.
KeyFrame at_x(float x)
{
	KeyFrame k;
	Transform t;
	t.set_position(Vector3(x, 0, 0));
	k.set_transform(t);
	return k;
}

// The same four values are passed whatever the size, so two results with one name and different
// sizes conflict in size alone.
KeyFrame with_uniform(const std::string& name, unsigned size)
{
	KeyFrame k;
	k.set_uniform(name, KeyFrame::AnimatedUniform(size, 1, 2, 3, 4));
	return k;
}

/// Records "name@elapsed" for each event.
class TimedRecorder: public AnimationEventObserver
{
public:
	// Not owned. It must point at the iterator being dispatched before any event arrives, because
	// the callback dereferences it.
	const Animation::Iterator* iter = nullptr;
	std::vector<std::string> seen;

	void animation_event(Placeable* p, const std::string& name, const Qor::Variant&) override
	{
		// The tests call dispatch_events with just an observer, so no Placeable accompanies the
		// event.
		EXPECT_EQ(nullptr, p);
		// Raw time counts microseconds, and the integer division keeps whole tenths of a second:
		// 1.2 s is 1200000 and is recorded as 12.
		seen.push_back(name+"@"+std::to_string(iter->get_elapsed().raw()/100000));
	}
};

} // namespace

TEST(Animation, PlainAddRefusals)
{
	// add_keyframe keeps the address of the caller's keyframe, so these objects have to stay alive
	// while an animation uses them.
	KeyFrame k0 = at_x(0), k1 = at_x(1);
	KeyFrame u4 = with_uniform("tint", 4), u3 = with_uniform("tint", 3);
	struct Row
	{
		const char* what;
		std::function<void(Animation&)> setup;
		std::function<void(Animation&)> add;
	};
	const Row rows[] =
	{
		{ "first not at 0", [](Animation&) { }, [&](Animation& a) { a.add_keyframe(seconds(1), k0); } },
		{ "earlier than the last", [&](Animation& a) { a.add_keyframe(seconds(0), k0); a.add_keyframe(seconds(2), k1); },
			[&](Animation& a) { a.add_keyframe(seconds(1), k0); } },
		{ "uniform of another size", [&](Animation& a) { a.add_keyframe(seconds(0), u4); },
			[&](Animation& a) { a.add_keyframe(seconds(1), u3); } },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.what);
		Animation a;
		r.setup(a);
		// Taken after setup and before the refused add, so the second comparison shows that a
		// refusal leaves the list at its former length.
		const std::size_t before = a.get_keyframes().size();
		EXPECT_EQ("Animation::add_keyframe", error_text<std::invalid_argument>([&]{ r.add(a); }));
		EXPECT_EQ(before, a.get_keyframes().size());
	}

	Animation a;
	// A control keyframe cannot open an animation; both the borrowed and the owned form are
	// refused while the list is empty.
	EXPECT_EQ("Animation::add_control_keyframe", error_text<invalid_operation>([&]{ a.add_control_keyframe(k0); }));
	EXPECT_EQ("Animation::add_control_keyframe_owned", error_text<invalid_operation>([&]{
		a.add_control_keyframe_owned(std::make_unique<KeyFrame>()); }));

	// A refused owned keyframe stays with the caller.
	auto owned = std::make_unique<KeyFrame>();
	// std::move is only a cast, so the pointer survives a refusal as long as the callee takes it
	// by reference and moves from it after its checks. A by-value parameter would empty it here.
	EXPECT_THROW(a.add_keyframe_owned(seconds(1), std::move(owned)), std::invalid_argument);
	EXPECT_NE(nullptr, owned);
	a.add_keyframe_owned(seconds(0), std::move(owned));
	EXPECT_EQ(nullptr, owned);
	// A time equal to the last one is accepted; only an earlier time is refused.
	a.add_keyframe(seconds(0), k1);
	EXPECT_EQ(2u, a.get_keyframes().size());
}

TEST(Animation, SlopedAddGeneratesControlKeyframes)
{
	struct Row
	{
		float start, end;
		// Expected x of the two control keyframes between x = 0 and x = 3. Each lies a third of
		// the change times its slope from its own end: c1 = 0 + 3*start/3 and c2 = 3 - 3*end/3, so
		// slopes 3 and 1.5 give 3 and 1.5.
		float c1, c2;
	};
	for(const Row& r: { Row{ 1, 1, 1, 2 }, Row{ 0, 0, 0, 3 }, Row{ 3, 1.5f, 3, 1.5f } })
	{
		Animation a;
		KeyFrame k0 = at_x(0), k1 = at_x(3);
		// The first keyframe has no segment leading to it, so its slope generates no control
		// keyframes.
		a.add_keyframe(seconds(0), k0, 5.0f);
		ASSERT_EQ(1u, a.get_keyframes().size());
		a.add_keyframe(seconds(1), k1, r.start, r.end);
		const auto& list = a.get_keyframes();
		ASSERT_EQ(4u, list.size());
		EXPECT_TRUE(list[1].control && list[2].control && !list[3].control);
		// A generated control keyframe is stored with the time of the keyframe it leads to, not a
		// time in between.
		EXPECT_EQ(seconds(1), list[1].time);
		EXPECT_NEAR(r.c1, list[1].keyframe->get_transform().get_position().x, 1e-6f);
		EXPECT_NEAR(r.c2, list[2].keyframe->get_transform().get_position().x, 1e-6f);
		// All nine components are marked, three each for position, euler and scale, although the
		// source keyframes set only a position.
		EXPECT_EQ(0x1FFu, list[1].keyframe->get_transform().get_mask());
		EXPECT_EQ(&k1, list[3].keyframe);
	}

	Animation a;
	KeyFrame k = at_x(0);
	a.add_keyframe(seconds(0), k);
	a.add_control_keyframe(k);
	// Once a control keyframe has been added by hand, a sloped add would have to generate its own
	// pair after it, and is refused.
	EXPECT_EQ("Animation::add_keyframe", error_text<invalid_operation>([&]{ a.add_keyframe(seconds(1), k, 1.0f); }));
}

TEST(Animation, SlopedAddMixesSharedUniformsOnly)
{
	KeyFrame a, b;
	a.set_uniform("both", KeyFrame::AnimatedUniform(2, 0, 3, 0, 0));
	a.set_uniform("first", KeyFrame::AnimatedUniform(1, 1, 0, 0, 0));
	b.set_uniform("both", KeyFrame::AnimatedUniform(2, 3, 6, 0, 0));
	b.set_uniform("second", KeyFrame::AnimatedUniform(1, 1, 0, 0, 0));
	Animation anim;
	anim.add_keyframe(seconds(0), a);
	anim.add_keyframe(seconds(1), b, 1.0f, 1.0f);
	const KeyFrame& c = *anim.get_keyframes()[1].keyframe;
	// "first" and "second" exist at one end only, so there is nothing to interpolate between and
	// they are left out.
	ASSERT_EQ(1u, c.get_uniforms().size());
	const KeyFrame::AnimatedUniform& u = c.get_uniforms().at("both");
	EXPECT_EQ(2u, u.size);
	// With slope 1 the first control keyframe lies a third of the way along: 0 + (3-0)/3 = 1 and 3
	// + (6-3)/3 = 4. Components beyond the size stay 0.
	EXPECT_NEAR(1.0f, u.values[0], 1e-6f);
	EXPECT_NEAR(4.0f, u.values[1], 1e-6f);
	EXPECT_EQ(0.0f, u.values[2]);
}

// Slots follow the keyframes in order, and names within one keyframe alphabetically. The first
// keyframe gives "a" and "b" although "b" was set first; the second adds only "c", because "a"
// already has a slot.
TEST(Animation, UniformsInOrderOfFirstAppearance)
{
	KeyFrame k0, k1;
	k0.set_uniform("b", KeyFrame::AnimatedUniform(1, 0, 0, 0, 0));
	k0.set_uniform("a", KeyFrame::AnimatedUniform(2, 0, 0, 0, 0));
	k1.set_uniform("c", KeyFrame::AnimatedUniform(3, 0, 0, 0, 0));
	k1.set_uniform("a", KeyFrame::AnimatedUniform(2, 0, 0, 0, 0));
	Animation a;
	a.add_keyframe(seconds(0), k0);
	a.add_keyframe(seconds(1), k1);
	ASSERT_EQ(3u, a.get_n_uniforms());
	EXPECT_EQ("a", a.get_uniform_name(0));
	EXPECT_EQ("b", a.get_uniform_name(1));
	EXPECT_EQ("c", a.get_uniform_name(2));
	EXPECT_EQ(2u, a.get_slot_for_uniform("c"));
	EXPECT_EQ("\"d\"", error_text<Qor::key_error>([&]{ a.get_slot_for_uniform("d"); }));
	EXPECT_EQ("Animation::get_uniform_name", error_text<std::out_of_range>([&]{ a.get_uniform_name(3); }));
	EXPECT_EQ(3u+a.get_n_transform_curves(), a.get_n_curves());
	Animation::Iterator it(a);
	EXPECT_EQ("Animation::Iterator::get_uniform", error_text<std::out_of_range>([&]{ it.get_uniform(3); }));
}

TEST(Animation, IteratorSteps)
{
	struct Row
	{
		bool looping;
		std::vector<double> steps;
		std::vector<double> positions;
		bool end;
	};
	const Row rows[] =
	{
		{ false, { 1.5, 1.5, 1.5 }, { 1.5, 2, 2 }, true },
		{ false, { 1.5 }, { 1.5 }, false },
		{ true, { 1.5, 1.5, 1.5, 1.5 }, { 1.5, 1, 0.5, 0 }, false },
		{ true, { 5 }, { 1 }, false },
		{ true, { -0.5 }, { -0.5 }, false },
		{ false, { -0.5, 3 }, { -0.5, 2 }, true },
	};
	KeyFrame k0 = at_x(0), k1 = at_x(4);
	Animation a;
	a.add_keyframe(seconds(0), k0);
	a.add_keyframe(seconds(2), k1);
	EXPECT_EQ(2000000, a.get_duration().raw());
	for(const Row& r: rows)
	{
		// With a duration of 2 s, looping takes 1.5 + 1.5 = 3 to 1, and landing exactly on 2 gives
		// 0. Without looping the position stops at 2 and is_end becomes true. Negative positions
		// are kept in both modes, so -0.5 does not wrap to 1.5.
		a.set_looping(r.looping);
		Animation::Iterator it(a);
		for(std::size_t i=0; i<r.steps.size(); ++i)
		{
			it += seconds(r.steps[i]);
			EXPECT_EQ(seconds(r.positions[i]), it.get_elapsed()) << "looping " << r.looping << " step " << i;
		}
		EXPECT_EQ(r.end, it.is_end());
	}

	// The matrix at 1.5 s of a line from 0 to 4 over 2 s.
	a.set_looping(false);
	Animation::Iterator it(a);
	it += seconds(1.5);
	// Element 12 is the x translation: 4 * 1.5 / 2 = 3.
	EXPECT_NEAR(3.0f, it.get_matrix()[12], 1e-6f);
}

TEST(Animation, IteratorSaturatesHugeSteps)
{
	KeyFrame k0 = at_x(0), k1 = at_x(1);
	Animation a;
	a.add_keyframe(seconds(0), k0);
	// The duration is three raw units, small enough that the remainder after a huge step is easy
	// to tell apart.
	a.add_keyframe(TimeDelta(3), k1);
	const std::int64_t huge = INT64_MAX;
	for(bool looping: { true, false })
	{
		a.set_looping(looping);
		Animation::Iterator it(a);
		it += TimeDelta(2);
		it += TimeDelta(huge);
		// 2 + INT64_MAX does not fit, so the sum is held at INT64_MAX before wrapping. Its
		// remainder by 3 is 1, whereas the exact sum would have given 0.
		EXPECT_EQ(looping ? huge%3 : 3, it.get_elapsed().raw());
		it += TimeDelta(INT64_MIN);
		// The first negative step ends just above INT64_MIN; the second would overflow and must
		// stop at the minimum.
		it += TimeDelta(INT64_MIN);
		EXPECT_EQ(INT64_MIN, it.get_elapsed().raw());
	}
}

// With a duration of zero, steps neither move the iterator nor end it. An event at time 0 is still
// reported, and the single keyframe still supplies the matrix; without keyframes the matrix is the
// identity.
TEST(Animation, EmptyOrInstantAnimationsStandStill)
{
	Animation empty;
	EXPECT_EQ(0, empty.get_duration().raw());
	KeyFrame k = at_x(2);
	Animation single;
	single.add_keyframe(seconds(0), k);
	single.add_event(seconds(0), "start");
	for(Animation* a: { &empty, &single })
	{
		Animation::Iterator it(*a);
		it += seconds(1);
		EXPECT_EQ(0, it.get_elapsed().raw());
		EXPECT_FALSE(it.is_end());
	}
	Animation::Iterator it(single);
	TimedRecorder rec;
	rec.iter = &it;
	it.dispatch_events(rec);
	EXPECT_EQ(std::vector<std::string>{ "start@0" }, rec.seen);
	EXPECT_NEAR(2.0f, it.get_matrix()[12], 1e-6f);
	EXPECT_EQ(Matrix(), Animation::Iterator(empty).get_matrix());
}

TEST(Animation, EventsUnderLoopingSteps)
{
	KeyFrame k0 = at_x(0), k1 = at_x(1);
	Animation a;
	a.add_keyframe(seconds(0), k0);
	a.add_keyframe(seconds(2), k1);
	a.add_event(seconds(0.5), "a");
	a.add_event(seconds(1.5), "b");
	a.add_event(seconds(2), "end");
	a.set_looping(true);

	Animation::Iterator it(a);
	TimedRecorder rec;
	rec.iter = &it;
	std::vector<std::vector<std::string>> per_tick;
	for(unsigned i=0; i<6; ++i)
	{
		rec.seen.clear();
		it += seconds(1.2);
		it.dispatch_events(rec);
		per_tick.push_back(rec.seen);
	}
	// The six positions are 1.2, 0.4, 1.6, 0.8, 0 and 1.2 s. The steps that wrap report nothing,
	// and "a" is not reported again when the third tick passes 0.5 s.
	const std::vector<std::vector<std::string>> expected = { { "a@12" }, { }, { "b@16" }, { }, { }, { } };
	EXPECT_EQ(expected, per_tick);

	// Not looping: the step that reaches the end reports the event at the duration.
	a.set_looping(false);
	Animation::Iterator once(a);
	// The recorder reads the position through this pointer, so it has to be switched along with
	// the iterator.
	rec.iter = &once;
	rec.seen.clear();
	once += seconds(5);
	once.dispatch_events(rec);
	EXPECT_EQ((std::vector<std::string>{ "a@20", "b@20", "end@20" }), rec.seen);
}

TEST(Animation, ArmatureAndPoseMatrices)
{
	Armature arm, other;
	arm.add_link();
	arm.add_link();
	Pose pose(arm), foreign(other);
	KeyFrame k, kf;
	k.set_pose(pose);
	kf.set_pose(foreign);

	Animation a;
	// Created while the animation is still empty and used again after a keyframe is added, so the
	// later checks depend on it seeing the animation's current armature.
	Animation::Iterator it(a);
	EXPECT_EQ("Animation::Iterator::get_pose_matrix", error_text<invalid_operation>([&]{ it.get_pose_matrix(0); }));
	a.add_keyframe(seconds(0), k);
	EXPECT_EQ(&arm, a.get_armature());
	EXPECT_EQ("Animation::add_keyframe", error_text<std::invalid_argument>([&]{ a.add_keyframe(seconds(1), kf); }));
	EXPECT_EQ("Animation::set_armature", error_text<invalid_operation>([&]{ a.set_armature(other); }));
	// Setting the armature it already has is accepted; only a different one is refused.
	a.set_armature(arm);
	// The armature has links 0 and 1, so 2 fails the range check, while 1 passes it and reaches
	// the error below.
	EXPECT_EQ("Animation::Iterator::get_pose_matrix", error_text<std::out_of_range>([&]{ it.get_pose_matrix(2); }));
	EXPECT_EQ("pose animations are currently unimplemented", error_text<std::logic_error>([&]{ it.get_pose_matrix(1); }));
}
