/*
 * Drives a demo without rendering and checks its timekeeping, seeking, end signal, animation speed
 * and table of named things. Most tests put a recording action on the demo's sequencer, tick the
 * demo and then read the current beat or the log the action wrote. The tempo and the actions are
 * set before the first tick, since that tick starts the timeline. Where exact times matter, the
 * tempo makes one beat last one microsecond.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/time_utils.h"
#include "demoscene/demo.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_loader.h"
#include "gl/render/placeable.h"
#include "demo_fixture.h"
#include "tests/gl/error_text.h"
#include "recording_action.h"
#include "tests/gl/load_text.h"

using namespace Qor;
using namespace Qor::DemoScene;
using QorTest::error_text;
using Log = std::vector<std::string>;

namespace {

class DemoTest: public testing::Test
{
protected:
	// Members are built in this order: the demo needs the view and the resources, and the action
	// needs the log.
	QorTest::SizedView view{ 300, 200 };
	QorTest::CameraCollection resources;
	Demo demo{ view, resources };
	Log log;
	QorTest::RecordingAction timed{ "T", log };
};

struct Thing: GL::Placeable
{ };

} // namespace

TEST_F(DemoTest, FixedStepIgnoresTheWallClock)
{
	// With one microsecond per beat the current beat counts microseconds exactly.
	struct Case { float fps; float step; };
	// The step is cut to whole microseconds: 1000000/60 gives 16666. The lost fraction is not made
	// up later, so the third tick stands at 33332.
	for(Case c: { Case{ 25, 40000 }, Case{ 60, 16666 } })
	{
		SCOPED_TRACE(c.fps);
		Demo d(view, resources);
		d.get_sequencer().set_bpm(60000000.0f);
		// An end far beyond the beats reached here keeps the timeline from finishing during the
		// test.
		d.get_sequencer().add_action(timed, 0, 1e9f);
		d.set_fixed_fps(c.fps);

		d.tick();
		EXPECT_EQ(d.get_sequencer().get_current_beat(), 0.0f);
		EXPECT_GT(d.get_next_frame().raw(), 0);
		d.tick();
		EXPECT_EQ(d.get_sequencer().get_current_beat(), c.step);
		// A frame that took longer than the step still advances by the step.
		Time::sleep(Time::TimeDelta(50000));
		d.tick();
		EXPECT_EQ(d.get_sequencer().get_current_beat(), 2*c.step);
	}
}

TEST_F(DemoTest, WallClockWithoutFixedStep)
{
	demo.get_sequencer().set_bpm(60000000.0f);
	demo.get_sequencer().add_action(timed, 0, 1e9f);
	demo.tick();
	EXPECT_EQ(demo.get_sequencer().get_current_beat(), 0.0f);
	// Without a fixed step no frame has a due time, and the value stays 0.
	EXPECT_EQ(demo.get_next_frame().raw(), 0);
	Time::sleep(Time::TimeDelta(5000));
	demo.tick();
	// A lower bound only, because a sleep may last longer than asked.
	EXPECT_GE(demo.get_sequencer().get_current_beat(), 5000.0f);
}

TEST_F(DemoTest, UnusableFrameRatesAreRefused)
{
	const float inf = std::numeric_limits<float>::infinity();
	// Besides signs, zeros and non-finite values, this tries rates whose step is out of range: 2e6
	// would need half a microsecond and 1/7200 two hours.
	for(float fps: { -25.0f, 0.0f, -0.0f, inf, -inf, std::nanf(""), 2e6f, 1.0f/7200 })
	{
		SCOPED_TRACE(fps);
		EXPECT_EQ(error_text<std::invalid_argument>([&]{ demo.set_fixed_fps(fps); }), "Demo::set_fixed_fps");
	}
	// 1e6 gives a step of one microsecond and 0.001 one of 1000 seconds; both are accepted.
	for(float fps: { 1e6f, 0.001f, 25.0f })
		EXPECT_NO_THROW(demo.set_fixed_fps(fps)) << fps;
}

TEST_F(DemoTest, SeekStartsTheTimelineLater)
{
	demo.get_sequencer().add_action(timed, 32, 40);
	// At 120 beats per minute 16 s is beat 32, just where the action starts. The 8 s tried below
	// is beat 16, and going back is refused.
	demo.seek(Time::TimeDelta(16000000));
	EXPECT_EQ(demo.get_sequencer().get_current_beat(), 32.0f);
	EXPECT_EQ(error_text<std::logic_error>([&]{ demo.seek(Time::TimeDelta(8000000)); }), "Sequencer::seek");

	demo.tick();
	// The first tick starts the timeline at beat 32, then adds its own time of 0.
	EXPECT_EQ(log, (Log{ "T start(32,8)", "T beat(32)", "T tick(32,0)", "T tick(32,0)" }));
}

TEST_F(DemoTest, FinishedSignalIsForwarded)
{
	unsigned n_finished = 0;
	demo.signal_finished.connect([&]{ ++n_finished; });
	// An action of no length at beat 0 lets the timeline finish within the first tick.
	demo.get_sequencer().add_action(timed, 0, 0);
	demo.tick();
	EXPECT_GE(n_finished, 1u);
}

TEST_F(DemoTest, AnimationTimeRunsInBeats)
{
	GL::Animation anim;
	GL::Animation::Loader ldr(anim);
	QorTest::load_text(ldr, "keyframe { position 0 0 0; }; interval 2; keyframe { position 4 0 0; };");

	demo.get_sequencer().add_action(timed, 0, 100);
	// Starts the timeline before the animation is played, so that only the quarter second given
	// below moves it.
	demo.tick();

	Thing moved, reference;
	demo.get_animation_player().play(moved, anim);
	// A separate player, ticked by half a second, supplies the expected position, so the test does
	// not depend on how keyframes are interpolated.
	GL::AnimationPlayer player;
	player.play(reference, anim);
	player.tick(Time::TimeDelta(500000));
	// 120 beats per minute: a quarter second of wall clock is half a beat.
	demo.get_sequencer().tick(Time::TimeDelta(250000));
	// Element 12 is the x translation; it must have moved, or two objects at rest would pass the
	// comparison.
	EXPECT_NE(moved.get_matrix()[12], 0.0f);
	EXPECT_EQ(moved.get_matrix()[12], reference.get_matrix()[12]);
}

TEST_F(DemoTest, Things)
{
	QorTest::CountingStage intro, other;
	EXPECT_EQ(demo.lookup_thing("window").value<GL::View*>(), &view);

	// One call registers two things, the stage under its name and its camera under the name with
	// ".camera" added.
	demo.add_stage("intro", intro);
	EXPECT_EQ(demo.lookup_thing("intro").value<Stage*>(), &intro);
	EXPECT_EQ(demo.lookup_thing("intro.camera").value<GL::Placeable*>(), &intro.get_camera());

	EXPECT_EQ(error_text<key_error>([&]{ demo.lookup_thing("outro"); }), "\"outro\"");
	// The stored pointer type must match exactly, derived classes included.
	EXPECT_THROW(demo.lookup_thing("intro").value<GL::View*>(), type_mismatch);
	EXPECT_THROW(demo.lookup_thing("intro").value<QorTest::CountingStage*>(), type_mismatch);
	EXPECT_THROW(demo.lookup_thing("intro.camera").value<GL::Camera*>(), type_mismatch);

	// Reusing a name replaces both entries, so the camera found is never that of the earlier
	// stage.
	demo.add_stage("intro", other);
	EXPECT_EQ(demo.lookup_thing("intro").value<Stage*>(), &other);
	EXPECT_EQ(demo.lookup_thing("intro.camera").value<GL::Placeable*>(), &other.get_camera());
}
