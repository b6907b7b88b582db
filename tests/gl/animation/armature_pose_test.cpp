/*
 * Checks how armatures number and find their links, and how poses turn links into matrices.
 * Armatures mostly come from short texts run through Armature::Loader; a Pose is then built on one
 * and changed with rotate_link. The pose refers to its armature and sees links added later, but a
 * link's matrix is computed only when that link is rotated, using the parent's matrix at that
 * moment. The order of rotate_link calls therefore matters: parents come before children.
 */
#include <string>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/exceptions.h"
#include "gl/animation/armature.h"
#include "gl/animation/pose.h"
#include "gl/error.h"
#include "tests/gl/animation/memory_collection.h"
#include "tests/gl/error_text.h"
#include "tests/gl/load_text.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

const float half_pi = 1.57079632679f;

// The file name appears in error messages. Parent pointers have to stay correct in the returned
// object, as LinksAndLookups checks by comparing addresses.
Armature load_armature(const std::string& text)
{
	Armature a;
	Armature::Loader ldr(a);
	QorTest::load_text(ldr, text, "test.arma");
	return a;
}

// The w of 1 makes the matrix's translation count, which turning about a base away from the origin
// relies on.
Vector3 apply(const Matrix& m, const Vector3& p)
{
	Vector4 r = m*Vector4(p, 1.0f);
	return Vector3(r.x, r.y, r.z);
}

void expect_point(const Vector3& expected, const Vector3& actual)
{
	for(unsigned i=0; i<3; ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "component " << i;
}

void expect_matrix(const Matrix& expected, const Matrix& actual)
{
	for(unsigned i=0; i<16; ++i)
		EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "element " << i;
}

} // namespace

TEST(Armature, LinksAndLookups)
{
	Armature three = load_armature("link \"a\" { }; link \"b\" { parent \"a\"; base 1 2 3; }; link \"c\" { parent \"b\"; };");
	EXPECT_EQ(2u, three.get_max_link_index());
	EXPECT_EQ(1u, three.get_link("b").get_index());
	EXPECT_EQ(&three.get_link("b"), three.get_link(2).get_parent());
	EXPECT_EQ(Vector3(1, 2, 3), three.get_link(1).get_base());
	EXPECT_EQ(nullptr, three.get_link(0).get_parent());

	// An empty armature also reports 0, so this value alone does not tell whether link 0 exists.
	EXPECT_EQ(0u, Armature().get_max_link_index());
	Armature sparse = load_armature("link \"a\" { index 5; };");
	EXPECT_EQ(5u, sparse.get_max_link_index());
	EXPECT_EQ("unsigned int(0)", error_text<Qor::key_error>([&]{ sparse.get_link(0u); }));
	EXPECT_EQ("\"z\"", error_text<Qor::key_error>([&]{ sparse.get_link("z"); }));

	Armature twins = load_armature("link \"a\" { index 4; }; link \"a\" { }; link \"c\" { parent \"a\"; };");
	// Name lookup finds the first of two equal names. A link without an index takes its position
	// in the sequence, not the previous index plus one: after index 4 come 1 and 2.
	EXPECT_EQ(4u, twins.get_link("a").get_index());
	EXPECT_EQ(4u, twins.get_link(2).get_parent()->get_index());

	// The index is unsigned, so -1 wraps to the largest 32-bit value.
	EXPECT_EQ(4294967295u, load_armature("link \"a\" { index -1; };").get_max_link_index());
}

// A link can be found only after its own block has been loaded, so naming itself or a later link
// as parent fails. The failing link is not added, which leaves the armature empty in both cases.
TEST(Armature, ParentMustComeFirst)
{
	for(const char* text: { "link \"a\" { parent \"a\"; };", "link \"a\" { parent \"b\"; }; link \"b\" { };" })
	{
		Armature a;
		Armature::Loader ldr(a);
		try
		{
			QorTest::load_text(ldr, text, "test.arma");
			ADD_FAILURE() << text;
		}
		catch(const Qor::DataFile::data_error& e)
		{
			EXPECT_NE(std::string::npos, std::string(e.what()).find("test.arma:1: Qor::key_error (\"")) << e.what();
		}
		EXPECT_EQ(0u, a.get_n_links());
	}
}

// Children hold the address of their parent, so adding links must not move existing ones. The
// second loop reads every parent after all 1000 links exist, when a container that relocates its
// elements would have left stale pointers.
TEST(Armature, ParentsStayValidAsLinksGrow)
{
	Armature a;
	for(unsigned i=0; i<1000; ++i)
	{
		Armature::Link& l = a.add_link();
		EXPECT_EQ(i, l.get_index());
		if(i)
			l.set_parent(&a.get_link(i-1));
	}
	for(unsigned i=1; i<1000; ++i)
	{
		const Armature::Link* p = a.get_link(i).get_parent();
		ASSERT_EQ(i-1, p->get_index());
		EXPECT_EQ("", p->get_name());
	}
}

TEST(Pose, Entries)
{
	// The entry count is the highest index plus one, which makes 1 even for an empty armature. The
	// temporary armature lives until the end of the full expression, long enough for the pose to
	// use it.
	EXPECT_EQ(1u, Pose(Armature()).get_n_links());
	expect_matrix(Matrix(), Pose(Armature()).get_link_matrix(0));

	Armature a = load_armature("link \"a\" { }; link \"b\" { index 5; };");
	Pose p(a);
	EXPECT_EQ(6u, p.get_n_links());
	// Entries cover the gaps between indices: 3 is within the six entries but names no link, while
	// 6 lies past them. The two cases raise different exceptions.
	EXPECT_EQ("unsigned int(3)", error_text<Qor::key_error>([&]{ p.rotate_link(3, 1, Vector3(0, 0, 1)); }));
	EXPECT_EQ("Pose::rotate_link", error_text<std::out_of_range>([&]{ p.rotate_link(6, 1, Vector3(0, 0, 1)); }));
	EXPECT_EQ("Pose::get_link_matrix", error_text<std::out_of_range>([&]{ p.get_link_matrix(6); }));
	// Unlike an Animation, a pose refuses a second set_armature even with the same armature.
	EXPECT_EQ("Pose::set_armature", error_text<invalid_operation>([&]{ p.set_armature(a); }));

	// Indices far out would ask for gigabytes, or wrap to no entries at all.
	for(const char* text: { "link \"a\" { index -1; };", "link \"a\" { index 65536; };" })
	{
		Armature huge = load_armature(text);
		Pose q;
		EXPECT_EQ("Pose::set_armature", error_text<std::length_error>([&]{ q.set_armature(huge); })) << text;
		EXPECT_EQ(nullptr, q.get_armature());
	}
	// 65535 is the highest index accepted, giving 65536 entries.
	Armature edge = load_armature("link \"a\" { index 65535; };");
	EXPECT_EQ(65536u, Pose(edge).get_n_links());
}

TEST(Pose, TurnsAboutTheBase)
{
	Armature a = load_armature("link \"root\" { base 1 0 0; }; link \"child\" { parent \"root\"; base 2 0 0; };"
		"link \"lone\" { parent \"root\"; };");
	Pose p(a);
	p.rotate_link(0, half_pi, Vector3(0, 0, 1));
	expect_point(Vector3(1, 0, 0), apply(p.get_link_matrix(0), Vector3(1, 0, 0)));
	// The base (1,0,0) stays fixed. The point (2,0,0) is one unit along x from it, and a quarter
	// turn about z makes that one unit along y, giving (1,1,0).
	expect_point(Vector3(1, 1, 0), apply(p.get_link_matrix(0), Vector3(2, 0, 0)));

	p.rotate_link(1, half_pi, Vector3(0, 0, 1));
	Matrix child_local = Matrix::translation(Vector3(2, 0, 0))*Matrix::rotation(half_pi, Vector3(0, 0, 1))
		*Matrix::translation(Vector3(-2, 0, 0));
	expect_matrix(p.get_link_matrix(0)*child_local, p.get_link_matrix(1));
	// Never rotated itself, so it stays the identity although its parent has turned.
	expect_matrix(Matrix(), p.get_link_matrix(2));

	// Child first: it does not see the root's later turn.
	Pose q(a);
	q.rotate_link(1, half_pi, Vector3(0, 0, 1));
	q.rotate_link(0, half_pi, Vector3(0, 0, 1));
	expect_matrix(child_local, q.get_link_matrix(1));

	// Two quarter turns are one half turn.
	Pose twice(a), once(a);
	// The axis length of 3 must not matter; the result is compared with a turn about a unit axis.
	twice.rotate_link(0, half_pi, Vector3(0, 0, 3));
	twice.rotate_link(0, half_pi, Vector3(0, 0, 3));
	once.rotate_link(0, 2*half_pi, Vector3(0, 0, 1));
	expect_matrix(once.get_link_matrix(0), twice.get_link_matrix(0));
}

TEST(Pose, FollowsLinksAddedToItsArmature)
{
	Armature a = load_armature("link \"first\" { index 2; };");
	Pose p(a);
	ASSERT_EQ(3u, p.get_n_links());

	// Appended later: a parent beyond the pose's entries, and a child within them.
	Armature::Loader ldr(a);
	QorTest::load_text(ldr, "link \"parent\" { index 9; base 1 0 0; }; link \"child\" { index 1; parent \"parent\"; base 2 0 0; };",
		"more.arma");
	// Rotating link 1 needs its parent's matrix at index 9, so the pose grows from 3 to 10 entries
	// although index 1 already fits.
	p.rotate_link(1, half_pi, Vector3(0, 0, 1));
	EXPECT_EQ(10u, p.get_n_links());
	Matrix child_local = Matrix::translation(Vector3(2, 0, 0))*Matrix::rotation(half_pi, Vector3(0, 0, 1))
		*Matrix::translation(Vector3(-2, 0, 0));
	// The parent was never turned: its matrix is the identity.
	expect_matrix(child_local, p.get_link_matrix(1));
	expect_matrix(Matrix(), p.get_link_matrix(9));

	p.rotate_link(9, half_pi, Vector3(0, 0, 1));
	// A turn by zero keeps the child's own rotation and recomputes its matrix from the parent's
	// current one, which is how a late parent turn reaches the child.
	p.rotate_link(1, 0, Vector3(0, 0, 1));
	expect_matrix(p.get_link_matrix(9)*child_local, p.get_link_matrix(1));

	// An index past what a pose can hold is refused when the pose would have to grow to it.
	QorTest::load_text(ldr, "link \"far\" { index 65536; };", "far.arma");
	EXPECT_EQ("Pose::rotate_link", error_text<std::length_error>([&]{ p.rotate_link(1, 1, Vector3(0, 0, 1)); }));
	EXPECT_EQ(10u, p.get_n_links());
}

TEST(Pose, Loader)
{
	QorTest::MemoryCollection coll;
	coll.add_file("skel.arma", "link \"root\" { base 1 0 0; };");
	// Rotation in a pose file is in radians, unlike the keyframe rotation statement, which takes
	// degrees.
	coll.add_file("up.pose", "armature \"skel.arma\"; link \"root\" { rotation 1.5707963 0 0 1; };");
	coll.add_file("early.pose", "link \"root\" { };");
	coll.add_file("twice.pose", "armature \"skel.arma\";\narmature \"skel.arma\";");
	coll.add_file("nolink.pose", "armature \"skel.arma\"; link \"arm\" { };");

	expect_point(Vector3(1, 1, 0), apply(coll.get<Pose>("up.pose").get_link_matrix(0), Vector3(2, 0, 0)));
	EXPECT_NE(std::string::npos, coll.load_error<Pose>("early.pose").find("early.pose:1: std::logic_error (Armature must be specified first)"));
	EXPECT_NE(std::string::npos, coll.load_error<Pose>("twice.pose").find("twice.pose:2: Qor::GL::invalid_operation (Pose::set_armature)"));
	EXPECT_NE(std::string::npos, coll.load_error<Pose>("nolink.pose").find("(\"arm\")"));

	// Without a collection there is nowhere to look up the named armature, so loading fails.
	Pose p;
	Pose::Loader ldr(p, nullptr);
	EXPECT_THROW(QorTest::load_text(ldr, "armature \"skel.arma\";"), Qor::DataFile::data_error);
}
