/*
 * Loads keyframes from text and checks the transforms, uniforms and poses they end up with. Loads
 * that use no other resource go through a loader without a collection, while pose tests use a
 * MemoryCollection, since named and inline poses both live there. A failed load keeps what earlier
 * statements did, both in the keyframe and in the collection.
 */
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/exceptions.h"
#include "gl/animation/keyframe.h"
#include "gl/animation/pose.h"
#include "tests/gl/animation/memory_collection.h"
#include "tests/gl/animation/units.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using QorTest::pi;

namespace {

// Returns the error message, or an empty string on success. The keyframe belongs to the caller, so
// it can be inspected after a failure or loaded into again.
std::string load(KeyFrame& k, const std::string& text)
{
	KeyFrame::Loader ldr(k, nullptr);
	try
	{
		QorTest::load_text(ldr, text, "test.kframe");
	}
	catch(const Qor::DataFile::data_error& e)
	{
		return e.what();
	}
	return std::string();
}

void expect_vector(const Vector3& expected, const Vector3& actual)
{
	for(unsigned i=0; i<3; ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "component " << i;
}

} // namespace

TEST(KeyFrame, TransformStatements)
{
	struct Row
	{
		const char* text;
		Vector3 position;
		Vector3 euler;
		Vector3 scale;
		// One bit per component that has been set: 0x007 for position, 0x038 for euler and 0x1C0
		// for scale, x lowest in each group. Setting scale_z alone gives 0x100, while a rotation
		// statement marks all three angles even when two are zero.
		unsigned mask;
	};
	const Vector3 zero(0, 0, 0), one(1, 1, 1);
	const Row rows[] =
	{
		{ "", zero, zero, one, 0 },
		{ "position 1 2 3;", Vector3(1, 2, 3), zero, one, 0x007 },
		{ "scaling 2;", zero, zero, Vector3(2, 2, 2), 0x1C0 },
		{ "scaling 1 2 3;", zero, zero, Vector3(1, 2, 3), 0x1C0 },
		{ "position 1 2 3; rotation 90 0 0 1;", Vector3(1, 2, 3), Vector3(0, 0, pi/2), one, 0x03F },
		{ "rotation 90 0 0 1; transform { euler_x 90; };", zero, Vector3(pi/2, 0, pi/2), one, 0x038 },
		{ "position 1 2 3; transform { position_y 5; };", Vector3(1, 5, 3), zero, one, 0x007 },
		{ "transform { scale_z 4; };", zero, zero, Vector3(1, 1, 4), 0x100 },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.text);
		KeyFrame k;
		EXPECT_EQ("", load(k, r.text));
		expect_vector(r.position, k.get_transform().get_position());
		// The statements take degrees and the transform holds radians, so 90 becomes pi/2. A
		// transform block edits the existing transform, so euler_x 90 after a rotation keeps the
		// earlier z angle.
		expect_vector(r.euler, k.get_transform().get_euler());
		expect_vector(r.scale, k.get_transform().get_scale());
		EXPECT_EQ(r.mask, k.get_transform().get_mask());
		EXPECT_EQ(nullptr, k.get_pose());
	}
}

TEST(KeyFrame, Uniforms)
{
	// The first value loaded for a name wins, even across uniforms blocks: "a" stays 1 despite the
	// later 2 3 and 9. Plain uniform takes its size from the number of values given.
	KeyFrame k;
	EXPECT_EQ("", load(k, "uniforms { uniform \"a\" 1; uniform \"a\" 2 3; uniform \"b\" 1 2; uniform2 \"c\" 1 2;"
		"uniform \"d\" 1 2 3 4; uniform3 \"e\" 1 2 3; }; uniforms { uniform \"a\" 9; uniform1 \"f\" 5; };"));
	struct Row
	{
		const char* name;
		unsigned size;
		float values[4];
	};
	const Row rows[] =
	{
		{ "a", 1, { 1, 0, 0, 0 } },
		{ "b", 2, { 1, 2, 0, 0 } },
		{ "c", 2, { 1, 2, 0, 0 } },
		{ "d", 4, { 1, 2, 3, 4 } },
		{ "e", 3, { 1, 2, 3, 0 } },
		{ "f", 1, { 5, 0, 0, 0 } },
	};
	ASSERT_EQ(6u, k.get_uniforms().size());
	for(const Row& r: rows)
	{
		const KeyFrame::AnimatedUniform& u = k.get_uniforms().at(r.name);
		EXPECT_EQ(r.size, u.size) << r.name;
		for(unsigned i=0; i<4; ++i)
			EXPECT_EQ(r.values[i], u.values[i]) << r.name << " " << i;
	}

	// Called from code, set_uniform replaces the entry, unlike a repeated statement in a file.
	k.set_uniform("a", KeyFrame::AnimatedUniform(2, 7, 8, 0, 0));
	EXPECT_EQ(6u, k.get_uniforms().size());
	EXPECT_EQ(8.0f, k.get_uniforms().at("a").values[1]);
}

TEST(KeyFrame, Refusals)
{
	const char* const texts[] =
	{
		"scaling 1 2;",
		"uniforms { uniform3 \"a\" 1 2; };",
		"uniforms { uniform 1; };",
		"position \"x\" 1 2;",
	};
	for(const char* text: texts)
	{
		KeyFrame k;
		EXPECT_NE("", load(k, text)) << text;
	}

	KeyFrame k;
	const std::string no_collection = "test.kframe:2: Qor::DataFile::no_collection (Qor::GL::KeyFrame)";
	// Only the start is compared, because the message may go on after the expected part.
	EXPECT_EQ(no_collection, load(k, "position 1 1 1;\npose \"p\";").substr(0, no_collection.size()));
	EXPECT_EQ("test.kframe:1:"+no_collection.substr(14), load(k, "pose { };").substr(0, no_collection.size()));
	// Statements before the failing one stay applied.
	EXPECT_EQ(Vector3(1, 1, 1), k.get_transform().get_position());
}

TEST(KeyFrame, Poses)
{
	QorTest::MemoryCollection coll;
	coll.add_file("skel.arma", "link \"root\" { };");
	coll.add_file("a.pose", "armature \"skel.arma\";");
	coll.add_file("b.pose", "armature \"skel.arma\";");
	coll.add_file("named.kframe", "pose \"a.pose\"; pose \"b.pose\";");
	coll.add_file("walk.kframe", "pose { armature \"skel.arma\"; };");
	coll.add_file("twice.kframe", "pose { armature \"skel.arma\"; };\npose { armature \"skel.arma\"; };");
	coll.add_file("missing.kframe", "pose \"nope.pose\";");
	coll.add_file("bad.kframe", "pose { link \"root\" { }; };");

	// The last named pose replaces the one before it.
	EXPECT_EQ(&coll.get<Pose>("b.pose"), coll.get<KeyFrame>("named.kframe").get_pose());
	// An inline pose is stored in the collection under the keyframe's name followed by ": pose".
	EXPECT_EQ(&coll.get<Pose>("walk.kframe: pose"), coll.get<KeyFrame>("walk.kframe").get_pose());

	const std::string twice = coll.load_error<KeyFrame>("twice.kframe");
	// Both inline poses would get the same name, so the second is refused. The first stays in the
	// collection even though the keyframe failed to load.
	EXPECT_NE(std::string::npos, twice.find("twice.kframe:2: Qor::key_error (\"twice.kframe: pose\")")) << twice;
	EXPECT_NE(nullptr, coll.get().find<Pose>("twice.kframe: pose"));
	EXPECT_NE(std::string::npos, coll.load_error<KeyFrame>("missing.kframe").find("\"nope.pose\""));
	EXPECT_NE(std::string::npos, coll.load_error<KeyFrame>("bad.kframe").find("Armature must be specified first"));
	// An inline pose that fails to load is never added.
	EXPECT_EQ(nullptr, coll.get().find<Pose>("bad.kframe: pose"));
}
