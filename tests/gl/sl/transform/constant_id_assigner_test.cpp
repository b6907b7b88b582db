/*
 * Checks the numbers that constant_id=auto turns into: a hash of the constant's name, shared by
 * equal names across stages and moved up past ids already taken. Each test compiles a small source
 * through CompiledModule and reads the ids back from the layouts, to compare them with fixed
 * numbers or with python_fnv1a.
 */
#include <gtest/gtest.h>
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"
#include "tests/gl/sl/transform/compiled_module.h"
#include "tests/gl/sl/transform/python_hash.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

int get_id(CompiledModule& m, Stage::Type type, const std::string& name)
{
	// The fallback of -2 differs from the -1 that a test below rules out, so the two cases can be
	// told apart.
	return get_layout_value(m.get_variable(type, name).layout.get(), "constant_id", -2);
}

}

TEST(ConstantIdAssigner, HashesNamesLikePython)
{
	CompiledModule m("#pragma QOR stage(vertex)\nlayout(constant_id=auto) const int abc = 1;\n"
		"layout(constant_id=auto) const bool a = true;\nlayout(constant_id=auto) const float longer_name = 1.0;\n");
	EXPECT_EQ(440920331, get_id(m, Stage::VERTEX, "abc"));
	EXPECT_EQ(1678518572, get_id(m, Stage::VERTEX, "a"));
	std::vector<std::string> names = { "abc", "a", "longer_name" };
	std::vector<std::uint32_t> hashes = python_fnv1a(names, false);
	// The modulo drops the top bit of the 32-bit hash, so the id fits a non-negative int.
	for(unsigned i=0; i<names.size(); ++i)
		EXPECT_EQ(hashes[i]%0x80000000U, static_cast<unsigned>(get_id(m, Stage::VERTEX, names[i]))) << names[i];
}

TEST(ConstantIdAssigner, SharesIdsByNameAndProbesPastTakenOnes)
{
	std::uint32_t a_id = python_fnv1a({ "a" }, false)[0]%0x80000000U;
	// The explicit id of taken is the very hash of a, 1678518572, so a has to settle for
	// 1678518573.
	CompiledModule m("#pragma QOR stage(vertex)\nlayout(constant_id=auto) const int shared = 1;\n"
		"layout(constant_id=auto) const int late = 2;\nlayout(constant_id="+std::to_string(a_id)+") const int taken = 3;\n"
		"#pragma QOR stage(fragment)\nlayout(constant_id=auto) const int shared = 1;\nlayout(constant_id=5) const int late = 2;\n"
		"layout(constant_id=auto) const int a = 4;\n");
	EXPECT_EQ(get_id(m, Stage::VERTEX, "shared"), get_id(m, Stage::FRAGMENT, "shared"));
	// The equality above would also hold if both stages had kept -1.
	EXPECT_NE(-1, get_id(m, Stage::VERTEX, "shared"));
	// An explicit id of the same name wins, even from a later stage.
	EXPECT_EQ(5, get_id(m, Stage::VERTEX, "late"));
	EXPECT_EQ(static_cast<int>(a_id+1), get_id(m, Stage::FRAGMENT, "a"));
}

TEST(ConstantIdAssigner, FirstMetKeepsACollidingHash)
{
	// In a range of 8, these three names all hash to 4.
	for(std::uint32_t hash: python_fnv1a({ "shadow_map", "a", "Lights" }, false))
		ASSERT_EQ(4U, hash%8);
	Features features = Features::latest(OPENGL);
	features.constant_id_range = 8;
	CompiledModule m("#pragma QOR stage(vertex)\nlayout(constant_id=auto) const int shadow_map = 1;\n"
		"#pragma QOR stage(fragment)\nlayout(constant_id=auto) const int a = 1;\nlayout(constant_id=auto) const int Lights = 1;\n",
		features);
	// Stages are met in order: shadow_map keeps 4, a finds 4 taken and gets 5, Lights finds 4 and
	// 5 taken and gets 6.
	EXPECT_EQ(4, get_id(m, Stage::VERTEX, "shadow_map"));
	EXPECT_EQ(5, get_id(m, Stage::FRAGMENT, "a"));
	EXPECT_EQ(6, get_id(m, Stage::FRAGMENT, "Lights"));
}
