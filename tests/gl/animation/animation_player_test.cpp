/*
 * Drives an AnimationPlayer by calling tick() and checks the matrices, uniforms and events that
 * reach its targets. Most tests play slide(), in which x is twice the time in seconds, so an
 * expected x can be worked out from the ticks. A Thing receives only a matrix, while an
 * AnimatedObject also receives uniforms. Recorder stores the events and can call back into the
 * player while a tick is running. Many expected values depend on the matrix left by earlier steps,
 * so the order of calls within a test matters.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/animation/animated_object.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/animation_player.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/render/object.h"
#include "gl/render/placeable.h"
#include "tests/gl/animation/units.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using Qor::Time::TimeDelta;
using QorTest::error_text;
using QorTest::seconds;

namespace {

struct Thing: Placeable
{ };

std::unique_ptr<Animation> load(const std::string& text)
{
	auto anim = std::make_unique<Animation>();
	Animation::Loader ldr(*anim);
	QorTest::load_text(ldr, text, "test.anim");
	return anim;
}

/// Moves x from 0 to 4 over 2 s, with events at 1 s and at the end.
std::unique_ptr<Animation> slide(bool looping = false)
{
	return load(std::string("keyframe { position 0 0 0; uniforms { uniform \"tint\" 0 0 0 1; }; }; interval 1; event \"half\";"
		"interval 1; keyframe { position 4 0 0; uniforms { uniform \"tint\" 1 0.5 0 1; }; }; event \"end\" 7;")
		+(looping ? "looping true;" : ""));
}

float x_of(const Placeable& p)
{
	return p.get_matrix()[12];
}

/// Records "name" for each event, and may act on the player from inside it.
class Recorder: public AnimationEventObserver
{
public:
	std::vector<std::string> seen;
	std::vector<Placeable*> placeables;
	std::function<void()> action;

	void animation_event(Placeable* p, const std::string& name, const Qor::Variant&) override
	{
		seen.push_back(name);
		placeables.push_back(p);
		if(action)
			action();
	}
};

} // namespace

TEST(AnimationPlayer, SingleAndStackedPlays)
{
	auto anim = slide(true);
	AnimationPlayer player;
	Thing single, stacked;
	// Both start at x 1. The single play overwrites that and gives 2 after 1 s; the stacked one
	// keeps it as its base and gives 1+2 = 3.
	for(Thing* t: { &single, &stacked })
		t->set_matrix(Matrix::translation(Vector3(1, 0, 0)));
	player.play(single, *anim, 1.0f);
	player.play_stacked(stacked, *anim, 1.0f);
	player.tick(seconds(1));
	EXPECT_NEAR(2.0f, x_of(single), 1e-6f);
	EXPECT_NEAR(3.0f, x_of(stacked), 1e-6f);

	// A second stacked play multiplies on, each entry at its own time; a single play drops the stack.
	player.play_stacked(stacked, *anim, 1.0f);
	// The first entry is now at 1.5 s and gives 3, the second at 0.5 s gives 1, and the base adds
	// 1.
	player.tick(seconds(0.5));
	EXPECT_NEAR(1.0f+3.0f+1.0f, x_of(stacked), 1e-5f);
	// Both entries play the same animation, and one call removes only the older. The one left
	// reaches 1 s and gives 2; the older would have wrapped round to 0.
	player.stop(stacked, *anim);
	player.tick(seconds(0.5));
	EXPECT_NEAR(1.0f+2.0f, x_of(stacked), 1e-5f);

	player.play(stacked, *anim, 1.0f);
	player.tick(seconds(0.5));
	// The base of 1 went with the stack, so x is just 2*0.5.
	EXPECT_NEAR(1.0f, x_of(stacked), 1e-6f);
	// A stacked play after a single one keeps it, over the identity base.
	player.play_stacked(stacked, *anim, 1.0f);
	player.tick(seconds(0.5));
	// The single play has moved on to 1 s and gives 2, and the new entry gives 1.
	EXPECT_NEAR(2.0f+1.0f, x_of(stacked), 1e-5f);
}

TEST(AnimationPlayer, StepsAndSpeeds)
{
	auto anim = slide();
	struct Row
	{
		float speed;
		TimeDelta dt;
		float x;
	};
	// x is 2*speed*dt inside the animation. A negative speed runs to before the start, where the
	// curve goes on in a straight line: -0.5 s gives -1. A huge speed stops at the end with x 4
	// and does not overflow the time.
	const Row rows[] =
	{
		{ 1.0f, seconds(0.5), 1.0f },
		{ 2.0f, seconds(0.5), 2.0f },
		{ 0.0f, seconds(1), 0.0f },
		{ 0.5f, TimeDelta(1), 0.0f },
		{ -1.0f, seconds(0.5), -1.0f },
		{ 1e30f, seconds(1), 4.0f },
	};
	for(const Row& r: rows)
	{
		AnimationPlayer player;
		Thing t;
		player.play(t, *anim, r.speed);
		player.tick(r.dt);
		EXPECT_NEAR(r.x, x_of(t), 1e-6f) << "speed " << r.speed;
	}

	AnimationPlayer player;
	Thing t;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ("AnimationPlayer::play", error_text<std::invalid_argument>([&]{ player.play(t, *anim, nan); }));
	EXPECT_EQ("AnimationPlayer::play_stacked", error_text<std::invalid_argument>([&]{
		player.play_stacked(t, *anim, std::numeric_limits<float>::infinity()); }));
}

TEST(AnimationPlayer, EndEventsAndObservers)
{
	auto anim = slide();
	Object obj;
	AnimatedObject ao(obj);
	AnimationPlayer player;
	Recorder rec;
	player.observe_events(ao, rec);
	// Registering the same observer twice has no further effect: each event is seen once below.
	player.observe_events(ao, rec);
	player.play(ao, *anim, 1.0f);
	EXPECT_EQ(1u, player.get_n_active_animations(ao));
	// One tick runs past both events and the end. The events are still reported in order, x stays
	// at its last value of 4, and the animation is dropped as finished.
	player.tick(seconds(5));
	EXPECT_EQ((std::vector<std::string>{ "half", "end" }), rec.seen);
	EXPECT_EQ(static_cast<Placeable*>(&ao), rec.placeables[0]);
	EXPECT_NEAR(4.0f, x_of(ao), 1e-6f);
	EXPECT_EQ(0u, player.get_n_active_animations(ao));
	const ProgramData::UniformRecord* tint = ao.get_shader_data().find_uniform(Tag("tint"));
	ASSERT_NE(nullptr, tint);
	EXPECT_EQ(0x3310u, static_cast<unsigned>(tint->type));

	// The observers keep the target through ticks; stopping any animation drops it with them.
	player.tick(seconds(1));
	player.play_stacked(ao, *anim, 1.0f);
	player.tick(seconds(0.5));
	// The finished animation left x at 4, which became the base of the stacked play; 0.5 s adds 1.
	EXPECT_NEAR(5.0f, x_of(ao), 1e-6f);
	player.tick(seconds(5));
	EXPECT_EQ(0u, player.get_n_active_animations(ao));
	rec.seen.clear();
	auto other = slide();
	// This animation was never played on ao, yet the call still removes the observers, as nothing
	// is active on ao.
	player.stop(ao, *other);
	player.play(ao, *anim, 1.0f);
	player.tick(seconds(5));
	EXPECT_TRUE(rec.seen.empty());

	// A play through the placeable keeps writing the uniforms of the animated object.
	player.observe_events(ao, rec);
	player.play(ao, *anim, 1.0f);
	player.play(static_cast<Placeable&>(ao), *anim, 1.0f);
	// At 1 s the tint is halfway from (0, 0, 0, 1) to (1, 0.5, 0, 1).
	player.tick(seconds(1));
	std::vector<float> value(4);
	tint = ao.get_shader_data().find_uniform(Tag("tint"));
	std::memcpy(value.data(), ao.get_shader_data().get_values().data()+tint->data_offset, 16);
	const float expected[4] = { 0.5f, 0.25f, 0, 1 };
	for(unsigned i=0; i<4; ++i)
		EXPECT_NEAR(expected[i], value[i], 1e-6f) << i;
	// "half" has been reported by now, while "end" is still to come and must not be seen.
	player.unobserve_events(rec);
	player.tick(seconds(2));
	EXPECT_EQ((std::vector<std::string>{ "half" }), rec.seen);
}

TEST(AnimationPlayer, PoseStepIsUnimplemented)
{
	auto anim = slide();
	Armature arm;
	arm.add_link();
	Pose pose(arm);
	KeyFrame posed;
	posed.set_pose(pose);
	Animation skeletal;
	skeletal.add_keyframe(seconds(0), posed);
	// Due at once, so it would be recorded if the tick got as far as reporting events.
	skeletal.add_event(seconds(0), "never");
	skeletal.add_keyframe(seconds(1), posed);

	Object obj;
	AnimatedObject a(obj), b(obj);
	// The player ticks its targets in the order of their addresses, so sorting them here tells
	// which one is reached before the exception.
	AnimatedObject& first = (&a<&b ? a : b);
	AnimatedObject& second = (&a<&b ? b : a);
	AnimationPlayer player;
	Recorder rec;
	player.observe_events(first, rec);
	player.play(first, *anim, 1.0f);
	player.play_stacked(first, skeletal, 1.0f);
	player.play(second, *anim, 1.0f);
	EXPECT_EQ("pose animations are currently unimplemented", error_text<std::logic_error>([&]{ player.tick(seconds(1)); }));
	// The first object moved and got its uniforms; its events were not reported and the second was not ticked.
	EXPECT_NEAR(2.0f, x_of(first), 1e-6f);
	EXPECT_NE(nullptr, first.get_shader_data().find_uniform(Tag("tint")));
	EXPECT_TRUE(rec.seen.empty());
	EXPECT_NEAR(0.0f, x_of(second), 1e-6f);
	// The exception leaves both entries of the first object in place, so another tick would reach
	// the pose step again.
	EXPECT_EQ(2u, player.get_n_active_animations(first));

	// Through its placeable alone nothing asks for pose matrices.
	AnimationPlayer plain;
	Thing t;
	plain.play(t, skeletal, 1.0f);
	plain.tick(seconds(0.5));
}

TEST(AnimationPlayer, ObserversMayChangeThePlayer)
{
	auto anim = slide(true);
	Object obj;
	AnimatedObject a(obj), b(obj);
	AnimationPlayer player;
	Recorder rec;
	player.observe_events(a, rec);
	player.observe_events(b, rec);
	player.play(a, *anim, 1.0f);
	player.play(b, *anim, 1.0f);
	// Runs inside tick(), once for the "half" event of each object. The changes wait until the
	// tick is done, so the first run does not keep the second object's event from being reported.
	// The second run stops the play of a that the first one asked for and starts another, which
	// leaves one.
	rec.action = [&]{
		player.stop(a);
		player.stop(b, *anim);
		player.unobserve_events(rec);
		player.play_stacked(a, *anim, 2.0f);
		player.observe_events(b, rec);
	};
	player.tick(seconds(1.5));
	// Both targets were ticked before the changes applied; then a plays anew and b is gone.
	EXPECT_EQ((std::vector<std::string>{ "half", "half" }), rec.seen);
	EXPECT_EQ(1u, player.get_n_active_animations(a));
	EXPECT_EQ(0u, player.get_n_active_animations(b));
	rec.action = nullptr;
	player.tick(seconds(0.25));
	// The first tick left a at 1.5 s with x 3, which is the base of the new play. At speed 2 a
	// quarter second is 0.5 s of animation and adds 1.
	EXPECT_NEAR(3.0f+1.0f, x_of(a), 1e-5f);
	// No event is added: a has not reached "half" again and has lost its observer, and b has an
	// observer but no animation.
	EXPECT_EQ(2u, rec.seen.size());
}
