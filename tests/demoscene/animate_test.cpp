/*
 * Loads short timelines with animate actions, ticks the sequencer and measures how far the targets
 * move along x. Targets are registered in the demo's things and animations in its resources before
 * the timeline is loaded, because the loader looks both names up while reading. The tests cover
 * the speed chosen for a window, the end of one window while another still runs, and the errors
 * for blocks that name no usable target or animation.
 */
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "datafile/collection_item_type.h"
#include "core/variant.h"
#include "demoscene/animate.h"
#include "demoscene/sequencer_loader.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/animation_player.h"
#include "gl/render/placeable.h"
#include "tests/demoscene/test_demo.h"
#include "tests/gl/load_text.h"

using Qor::GL::Animation;
using Qor::GL::Placeable;
using Qor::Time::TimeDelta;

namespace {

struct Thing: Placeable
{ };

// Moves x from 0 to 4 over 2 s.
const char slide[] = "keyframe { position 0 0 0; }; interval 2; keyframe { position 4 0 0; };";

std::unique_ptr<Animation> make_animation(const std::string& text)
{
	auto anim = std::make_unique<Animation>();
	Animation::Loader ldr(*anim);
	QorTest::load_text(ldr, text, "test.anim");
	return anim;
}

// Element 12 of the column-major matrix is the x translation, the only coordinate the slide
// changes.
float x_of(const Placeable& p)
{
	return p.get_matrix()[12];
}

} // namespace

// The action's speed shows as the distance moved against a player run at the expected speed.
TEST(AnimateTest, SpeedFillsWindow)
{
	struct Row
	{
		std::string animation;
		float length;
		float speed;
	};
	// A plain animation is fitted to its window: the 2 s slide over length 4 expects 2/4 = 0.5,
	// over length 1 it expects 2/1 = 2. A looping one keeps speed 1 whether the window is longer
	// or shorter, and an empty one, with no duration to fit, expects 0.
	const Row rows[] = {
		{ slide, 4, 0.5f },
		{ slide, 1, 2.0f },
		{ std::string(slide)+"looping true;", 4, 1.0f },
		{ std::string(slide)+"looping true;", 0.25f, 1.0f },
		{ "", 4, 0.0f },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.animation+" over "+std::to_string(r.length));
		QorTest::TestDemo fixture;
		Qor::DemoScene::Demo& demo = fixture.demo();
		fixture.get_resources().add("a.anim", make_animation(r.animation));
		Thing thing;
		// The cast makes the Variant hold a Placeable pointer rather than a Thing pointer.
		demo.get_things()["thing"] = Qor::Variant(static_cast<Placeable*>(&thing));

		std::string text = "segment 0 "+std::to_string(r.length)+" { animate { target \"thing\"; animation \"a.anim\"; }; };";
		Qor::DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
		QorTest::load_text(loader, text, "test.seq");

		// The start step does not advance the player; at 120 bpm half a beat is 250 ms.
		demo.get_sequencer().tick(TimeDelta(0));
		demo.get_sequencer().tick(TimeDelta(125000));

		Thing reference;
		Qor::GL::AnimationPlayer player;
		const Animation& anim = fixture.get_resources().get<Animation>("a.anim");
		player.play(reference, anim, r.speed);
		player.tick(TimeDelta(250000));
		// Exact equality is meant: the reference plays the same Animation object, so only a
		// different speed or elapsed time can set the two apart.
		EXPECT_EQ(x_of(thing), x_of(reference));
	}
}

TEST(AnimateTest, EndStopsItsAnimation)
{
	QorTest::TestDemo fixture;
	Qor::DemoScene::Demo& demo = fixture.demo();
	fixture.get_resources().add("a.anim", make_animation(slide));
	Thing short_thing;
	Thing long_thing;
	demo.get_things()["short"] = Qor::Variant(static_cast<Placeable*>(&short_thing));
	demo.get_things()["long"] = Qor::Variant(static_cast<Placeable*>(&long_thing));
	Qor::DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
	QorTest::load_text(loader, "segment 0 1 { animate { target \"short\"; animation \"a.anim\"; }; };"
		"segment 0 10 { animate { target \"long\"; animation \"a.anim\"; }; };", "test.seq");
	// The zero tick starts both segments at beat 0; the next one reaches beat 1, where the short
	// window ends.
	demo.get_sequencer().tick(TimeDelta(0));
	demo.get_sequencer().tick(TimeDelta(500000));
	float at_end = x_of(short_thing);
	float long_before = x_of(long_thing);
	// Beat 2: the player still runs for the long window, but no longer moves the short one.
	demo.get_sequencer().tick(TimeDelta(500000));
	EXPECT_EQ(x_of(short_thing), at_end);
	// The long target is the control: without its movement, a player that had stopped altogether
	// would also leave the short one in place.
	EXPECT_NE(x_of(long_thing), long_before);
}

TEST(AnimateTest, LoaderErrors)
{
	struct Row
	{
		const char* block;
		const char* cause;
	};
	// The cause is the expected end of the message; with nullptr only the file prefix is checked.
	const Row rows[] = {
		{ "animation \"a.anim\";", "(null target)" },
		{ "target \"thing\";", "(null animation)" },
		{ "target \"nothing\"; animation \"a.anim\";", "(\"nothing\")" },
		// A view is a thing but no placeable.
		{ "target \"window\"; animation \"a.anim\";", nullptr },
		{ "target \"thing\"; animation \"missing.anim\";", nullptr },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.block);
		// A new demo for each row, so nothing left by a load that failed halfway reaches the next
		// one.
		QorTest::TestDemo fixture;
		Qor::DemoScene::Demo& demo = fixture.demo();
		fixture.get_resources().add("a.anim", make_animation(slide));
		Thing thing;
		demo.get_things()["thing"] = Qor::Variant(static_cast<Placeable*>(&thing));
		Qor::DemoScene::Sequencer::Loader loader(demo.get_sequencer(), demo);
		try
		{
			QorTest::load_text(loader, std::string("segment 0 1 {\nanimate {\n")+r.block+"\n};\n};", "test.seq");
			// Reached only if the load did not throw. The failure is not fatal, so the remaining
			// rows still run.
			ADD_FAILURE() << "accepted";
		}
		catch(const std::exception& e)
		{
			std::string what = e.what();
			EXPECT_EQ(what.find("test.seq:"), 0U) << what;
			if(r.cause)
			{
				// Compares only the tail: for "(null target)" that is the last 13 characters,
				// whatever text comes before them.
				EXPECT_EQ(what.substr(what.size()-std::string(r.cause).size()), r.cause) << what;
			}
		}
	}
}
