/*
 * Loads animation text and checks what the loader makes of it: keyframes and their times, events,
 * names of inline objects, and error messages with file and line. load_plain() runs the loader
 * without a collection and turns a data_error into its message, while tests that need named
 * objects or inline poses go through a MemoryCollection. times() reduces each keyframe to one
 * number, so that a whole sequence can be compared at once.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/animation/animation.h"
#include "gl/animation/animation_loader.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/linal/vector.h"
#include "tests/gl/animation/memory_collection.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;

namespace {

const char skeleton[] = "link \"root\" { base 0 0 0; };";

std::vector<std::int64_t> times(const Animation& a)
{
	std::vector<std::int64_t> t;
	for(const auto& k: a.get_keyframes())
		t.push_back(k.keyframe ? (k.control ? -k.time.raw()-1 : k.time.raw()) : 0);
	// A control keyframe becomes -time-1. The extra 1 keeps a control at time 0 apart from a real
	// keyframe there, as -1 against 0; a control at 1 s shows as -1000001.
	return t;
}

/// Loads text without a collection; the data_error's message, or "".
std::string load_plain(Animation& a, const std::string& text)
{
	Animation::Loader ldr(a);
	try
	{
		QorTest::load_text(ldr, text, "plain.anim");
	}
	catch(const Qor::DataFile::data_error& e)
	{
		return e.what();
	}
	return std::string();
}

// Keyframe statements carrying an inline pose, so that the generated names show in the collection.
const char posed[] = "keyframe { pose { armature \"skel.arma\"; }; };";

} // namespace

TEST(AnimationLoader, InlineKeyframeNames)
{
	QorTest::MemoryCollection coll;
	coll.add_file("skel.arma", skeleton);
	coll.add_file("walk.anim", std::string(posed)+"interval 1.5;"+posed);
	coll.add_file("slow.anim", std::string(posed)+"interval 1.5; slopes 0 0;"+posed+"interval 1;"+posed);

	Animation& walk = coll.get<Animation>("walk.anim");
	EXPECT_EQ((std::vector<std::int64_t>{ 0, 1500000 }), times(walk));
	EXPECT_NE(nullptr, coll.get().find<Pose>("walk.anim: 0.kframe: pose"));
	EXPECT_NE(nullptr, coll.get().find<Pose>("walk.anim: 1.kframe: pose"));
	// No armature statement appears in the file, so the animation took its armature from the pose
	// of a keyframe.
	EXPECT_EQ(&coll.get<Armature>("skel.arma"), walk.get_armature());

	Animation& slow = coll.get<Animation>("slow.anim");
	// The slopes add two controls to the second segment, and the carried end slope adds two to the
	// third: 1+3+3 = 7. The number in a generated name counts the keyframes placed before the
	// statement, controls included, so the third statement gets 1+3 = 4.
	ASSERT_EQ(7u, slow.get_keyframes().size());
	EXPECT_NE(nullptr, coll.get().find<Pose>("slow.anim: 4.kframe: pose"));
	EXPECT_EQ(nullptr, coll.get().find<Pose>("slow.anim: 2.kframe: pose"));
}

TEST(AnimationLoader, SlopeMachine)
{
	struct Row
	{
		const char* text;
		// Keyframe times in seconds; a control keyframe shows as -(time+1).
		std::vector<std::int64_t> keys;
	};
	// Controls made from slopes take the time of the keyframe that ends the segment, and slopes
	// given before the first keyframe wait for the first segment. An explicit control takes the
	// time reached where its statement stands. In the last row that is 1 s, before the second
	// interval, and it displaces the carried slope, so that segment has one control instead of
	// two.
	const std::int64_t s = 1000000;
	const Row rows[] =
	{
		{ "keyframe {}; interval 1; slopes 0 0; keyframe {};", { 0, -s-1, -s-1, s } },
		// The next segment starts with the carried end slope, the one after is plain.
		{ "keyframe {}; interval 1; slopes 0.5 2; keyframe {}; interval 1; keyframe {}; interval 1; keyframe {};",
			{ 0, -s-1, -s-1, s, -2*s-1, -2*s-1, 2*s, 3*s } },
		{ "slopes 0 0; keyframe {}; interval 1; keyframe {};", { 0, -s-1, -s-1, s } },
		{ "keyframe {}; interval 1; control_keyframe {}; keyframe {};", { 0, -s-1, s } },
		{ "keyframe {}; slopes 1 3; interval 1; keyframe {}; control_keyframe {}; interval 1; keyframe {};",
			{ 0, -s-1, -s-1, s, -s-1, 2*s } },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		Animation a;
		EXPECT_EQ("", load_plain(a, r.text));
		EXPECT_EQ(r.keys, times(a));
	}

	// With slopes 0.5 and 2 the second segment leaves at slope 2: its first control is a + 2(b - a)/3.
	Animation a;
	load_plain(a, "keyframe { position 0 0 0; }; interval 1; slopes 0.5 2; keyframe { position 3 0 0; };"
		"interval 1; keyframe { position 6 0 0; };");
	// Indices 4 and 5 are the controls of the second segment, which runs from 3 to 6. The first is
	// 3+2*3/3 = 5. The end slope was not given and counts as 1, so the second is 6-3/3 = 5 as
	// well.
	EXPECT_NEAR(5.0f, a.get_keyframes()[4].keyframe->get_transform().get_position().x, 1e-5f);
	EXPECT_NEAR(5.0f, a.get_keyframes()[5].keyframe->get_transform().get_position().x, 1e-5f);
}

TEST(AnimationLoader, Errors)
{
	const std::string both = "can't use both slopes and control keyframes in same segment";
	struct Row
	{
		const char* text;
		std::string message;
	};
	// The line number is that of the statement which failed, and this need not be the one with the
	// odd value: a negative interval is accepted and refused only by the keyframe after it. An
	// interval of 9e12 s fits in 64-bit microseconds as 9e18, but two of them add up to 1.8e19 and
	// do not. In the last row three controls are no error, because they set no values and so no
	// curve counts them.
	const Row rows[] =
	{
		{ "keyframe {};\nslopes 1 1;\ncontrol_keyframe {};", "plain.anim:3: std::logic_error (" + both + ")" },
		{ "keyframe {};\ncontrol_keyframe {};\nslopes 1 1;", "plain.anim:3: std::logic_error (" + both + ")" },
		{ "control_keyframe {};", "plain.anim:1: std::invalid_argument (Animation::add_keyframe)" },
		{ "keyframe {};\ninterval -1;\nkeyframe {};", "plain.anim:3: std::invalid_argument (Animation::add_keyframe)" },
		{ "keyframe \"x.kframe\";", "plain.anim:1: Qor::DataFile::no_collection (Qor::GL::Animation)" },
		{ "armature \"x.arma\";", "plain.anim:1: Qor::DataFile::no_collection (Qor::GL::Animation)" },
		{ "keyframe { pose { }; };", "plain.anim:1: Qor::DataFile::no_collection (Qor::GL::KeyFrame)" },
		{ "interval 1e30;", "plain.anim:1: std::out_of_range (Animation::Loader::interval)" },
		{ "interval 9223372036854;", "plain.anim:1: std::out_of_range (Animation::Loader::interval)" },
		{ "keyframe {};\ninterval 9e12;\ninterval 9e12;", "plain.anim:3: std::out_of_range (Animation::Loader::interval)" },
		{ "keyframe {}; interval 1; control_keyframe {}; control_keyframe {}; control_keyframe {};\nkeyframe {};", "" },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		Animation a;
		std::string message = load_plain(a, r.text);
		EXPECT_EQ(r.message, message.substr(0, r.message.size()));
		// Only the start of the message is compared above, and an empty start matches anything, so
		// rows that expect success need the whole message checked.
		if(r.message.empty())
		{
			EXPECT_EQ("", message);
		}
	}

	// Curves are built at the end of the file; the error names the last keyframe placed.
	Animation a;
	EXPECT_EQ("plain.anim:3: std::logic_error (too many control keyframes)", load_plain(a,
		"keyframe { position 0 0 0; };\ninterval 1; control_keyframe { position 1 0 0; }; control_keyframe { position 1 0 0; };\n"
		"control_keyframe { position 1 0 0; }; keyframe { position 2 0 0; };\nlooping true;"));
}

TEST(AnimationLoader, BadFilesAreNotStored)
{
	QorTest::MemoryCollection coll;
	coll.add_file("bad.anim", "keyframe {};\ninterval nan;\n");
	coll.add_file("bad2.anim", "keyframe {};\nlooping 3;\n");
	// load_error() gives an empty string on success, so any text at all means that the load
	// failed.
	EXPECT_NE("", coll.load_error<Animation>("bad.anim"));
	EXPECT_NE(std::string::npos, coll.load_error<Animation>("bad2.anim").find("bad2.anim:2"));
	// Nothing was stored: a second request reads the file again and fails again.
	EXPECT_NE(std::string::npos, coll.load_error<Animation>("bad2.anim").find("bad2.anim:2"));
}

TEST(AnimationLoader, IntervalsEventsAndLooping)
{
	Animation a;
	EXPECT_EQ("", load_plain(a, "keyframe {}; interval 0.0000005; keyframe {}; event \"none\"; event \"int\" 2;"
		"interval 0.25; event \"float\" 2.0; event \"vec2\" 1 2; event \"vec3\" 1 2 3; event \"vec4\" 1 2 3 4;"
		"looping true;"));
	// The interval of half a microsecond comes out as 0, so both keyframes lie at time 0; equal
	// times are accepted, unlike decreasing ones.
	EXPECT_EQ((std::vector<std::int64_t>{ 0, 0 }), times(a));
	EXPECT_TRUE(a.is_looping());
	const auto& ev = a.get_events();
	ASSERT_EQ(6u, ev.size());
	EXPECT_EQ("none", ev[0].name);
	EXPECT_TRUE(ev[0].value.empty());
	// The way a number is written decides its type: 2 is stored as an int, and 2.0 as a float.
	EXPECT_EQ(2, ev[1].value.value<int>());
	EXPECT_EQ(0, ev[1].time.raw());
	EXPECT_EQ(2.0f, ev[2].value.value<float>());
	// Events take the time reached so far, without a keyframe there: the quarter second before
	// this one moves it to 250000 us.
	EXPECT_EQ(250000, ev[2].time.raw());
	EXPECT_EQ((Qor::LinAl::Vector<float, 2>(1, 2)), ev[3].value.value<Qor::LinAl::Vector2>());
	EXPECT_EQ((Qor::LinAl::Vector<float, 3>(1, 2, 3)), ev[4].value.value<Qor::LinAl::Vector3>());
	EXPECT_EQ((Qor::LinAl::Vector<float, 4>(1, 2, 3, 4)), ev[5].value.value<Qor::LinAl::Vector4>());

	Animation plain;
	EXPECT_EQ("", load_plain(plain, "keyframe {};"));
	EXPECT_FALSE(plain.is_looping());
	// An empty keyframe sets no part of the transform, so no curve will come from it.
	EXPECT_EQ(0u, plain.get_keyframes()[0].keyframe->get_transform().get_mask());
}

TEST(AnimationLoader, NamedKeyframesAndArmature)
{
	QorTest::MemoryCollection coll;
	coll.add_file("skel.arma", skeleton);
	coll.add_file("other.arma", skeleton);
	coll.add_file("up.kframe", "position 0 1 0;");
	coll.add_file("p.kframe", "pose { armature \"skel.arma\"; };");
	coll.add_file("walk.anim", "keyframe \"up.kframe\"; interval 1; control_keyframe \"up.kframe\"; keyframe \"p.kframe\";"
		"armature \"other.arma\";");
	coll.add_file("missing.anim", "keyframe \"nope.kframe\";");

	Animation& walk = coll.get<Animation>("walk.anim");
	// Comparing addresses shows that the animation refers to the collection's keyframe and did not
	// make a copy.
	EXPECT_EQ(&coll.get<KeyFrame>("up.kframe"), walk.get_keyframes()[0].keyframe);
	// The last keyframe brings in skel.arma through its pose, but the explicit armature statement
	// after it wins.
	EXPECT_EQ(&coll.get<Armature>("other.arma"), walk.get_armature());
	EXPECT_NE(std::string::npos, coll.load_error<Animation>("missing.anim").find("\"nope.kframe\""));
}
