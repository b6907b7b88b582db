// Random modules run on every road of ours: our GLSL on the driver, our
// SPIR-V with and without the optimiser, and glslang's SPIR-V of our GLSL.
// Each must leave the buffer that the module's own text leaves, compiled by
// glslang and run on the same driver.
// QOR_SL_RANDOM_SEEDS=FIRST:COUNT runs other seeds (scripts/sl-random-modules).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/random_module.h"
#include "tests/gl/sl/roads.h"

using QorTest::ComputeRunner;
using QorTest::Road;
using QorTest::RoadRun;

namespace {

std::vector<std::uint32_t> initial_buffer()
{
	std::vector<std::uint32_t> words(QorTest::random_module_buffer_words);
	QorTest::fill_random_module_buffer(words.data());
	return words;
}

std::string buffer_text(const std::vector<std::uint32_t>& words)
{
	// Past the buffer, the images' texels.
	static const char* const parts[] = { "ia", "fa", "ua", "r", "st", "uw", "xw", "rest", "images" };
	const unsigned starts[] = { 0, 8, 12, 16, 48, 80, 96, 112, QorTest::random_module_buffer_words,
		static_cast<unsigned>(words.size()) };
	std::ostringstream out;
	for(unsigned p=0; p<9; ++p)
	{
		out << "  " << parts[p] << ":";
		for(unsigned i=starts[p]; i<starts[p+1]; ++i)
			if(p==1 || p==8)
			{
				float f;
				std::memcpy(&f, &words[i], sizeof(f));
				out << ' ' << f;
			}
			else
				out << ' ' << static_cast<std::int32_t>(words[i]);
		out << '\n';
	}
	return out.str();
}

/** What the module's first line asks to draw, "// draw: points N",
"// draw: triangles N" or "// draw: patches N K" (K vertices a patch);
nothing but the buffer's tail as storage buffer 1 for a compute module. */
QorTest::Draw get_draw(const std::string& module)
{
	QorTest::Draw draw;
	draw.tail_word = QorTest::random_module_tail_word;
	std::istringstream in(module.substr(0, module.find('\n')));
	std::string slashes, head, primitive;
	if(in >> slashes >> head >> primitive >> draw.count && slashes=="//" && head=="draw:")
	{
		draw.primitive = (primitive=="triangles" ? GL_TRIANGLES : primitive=="patches" ? GL_PATCHES : GL_POINTS);
		draw.width = QorTest::random_module_width;
		if(draw.primitive==GL_PATCHES)
			in >> draw.patch_vertices;
	}
	return draw;
}

/** Runs a module on every road; empty when each road leaves the buffer
the source leaves, else everything needed to reproduce it alone. */
std::string check_module(const std::string& source, const std::string& where, bool verbose = false)
{
	RoadRun runs[QorTest::N_ROADS];
	const QorTest::UniformSettings settings = QorTest::get_uniform_settings(source);
	QorTest::run_roads(QorTest::get_random_module_glslang_text(source), initial_buffer(), { QorTest::SOURCE }, runs,
		get_draw(source), settings);
	QorTest::run_roads(source, initial_buffer(), { QorTest::OUR_GLSL, QorTest::OUR_SPIRV, QorTest::GLSLANG_SPIRV,
		QorTest::UNOPTIMISED_SPIRV }, runs, get_draw(source), settings);
	bool agree = true;
	for(const RoadRun& run: runs)
		agree = agree && run.error.empty() && run.buffer==runs[QorTest::SOURCE].buffer;
	if(agree && !verbose)
		return std::string();
	std::ostringstream report;
	report << where << (agree ? "every road leaves what the source leaves\n" : "the roads disagree\n");
	for(unsigned r=0; r<QorTest::N_ROADS; ++r)
	{
		report << QorTest::road_names[r] << (r!=QorTest::SOURCE && runs[r].error.empty()
			&& runs[r].buffer!=runs[QorTest::SOURCE].buffer ? " (differs)" : "") << ":\n";
		if(!runs[r].error.empty())
			report << "  " << runs[r].error << '\n';
		else
			report << buffer_text(runs[r].buffer);
	}
	report << "module:\n" << source << "our GLSL:\n" << runs[QorTest::OUR_GLSL].get_listing();
	return report.str();
}

void check_seeds(std::uint32_t first, std::uint32_t count,
	const QorTest::RandomModuleOptions& options = QorTest::RandomModuleOptions())
{
	for(std::uint32_t s=first; s<first+count; ++s)
	{
		std::string failure = check_module(QorTest::make_random_module(s, options), "random module seed "+std::to_string(s)+": ");
		if(!failure.empty())
			ADD_FAILURE() << failure;
	}
}

const std::uint32_t seeds_per_range = 10;

std::string range_name(std::uint32_t first)
{
	return std::to_string(first)+"to"+std::to_string(first+seeds_per_range-1);
}

/** Each range is its own ctest entry, so that they run side by side. */
class RandomModulesTest: public testing::TestWithParam<std::uint32_t>
{ };

TEST_P(RandomModulesTest, EveryRoadLeavesWhatTheSourceLeaves)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	check_seeds(1+GetParam()*seeds_per_range, seeds_per_range, QorTest::every_compute_shape());
}

/* Seeds after the compute ones, with every shape, the stage shapes too:
a quarter of tessellation modules, the rest about a third each of
compute, fragment and geometry modules.  Fewer
ranges: a module of stages takes longer. */
const std::uint32_t first_stage_seed = 121;

class RandomStageModulesTest: public testing::TestWithParam<std::uint32_t>
{ };

TEST_P(RandomStageModulesTest, EveryRoadLeavesWhatTheSourceLeaves)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	check_seeds(first_stage_seed+GetParam()*seeds_per_range, seeds_per_range, QorTest::every_shape());
}

/** Without the shapes that came after the seeds below, which would add to their modules. */
QorTest::RandomModuleOptions before_resources(QorTest::RandomModuleOptions options)
{
	options.runtime_arrays = false;
	options.implicit_arrays = false;
	options.images = false;
	options.indexed_opaque_arrays = false;
	options.shadow_samplers = false;
	options.sampler3d = false;
	return options;
}

/** Seeds past the suite's ranges whose modules once showed a fault of the
compiler, kept so that the random test sees those faults again. */
TEST(RandomModuleSeedsTest, SeedsThatFoundFaults)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	// 300113: a caller's local renamed beside an inlined copy took a name the copy declares.
	// 7002580: Mesa lost a compound assignment's store whose element was read before a call.
	// 13002557: a local of a loop's body copied into its increment, which does not see it.
	// Without the shapes that came after them, which would write other modules.
	QorTest::RandomModuleOptions options = before_resources(QorTest::every_compute_shape());
	options.scoping_names = false;
	for(std::uint32_t s: { 300113u, 7002580u, 13002557u })
		check_seeds(s, 1, options);
	// With every shape, as scripts/sl-random-modules writes them:
	// 14000005: a helper's local named like a part of a split global took its place.
	// 14000273: a constant-true if's local, hiding a helper, hoisted beside a call of it.
	// 14000006, 14000133: a block named in one stage only, read per vertex or not.
	// 14000182: a block handed on by passthrough as one assignment, which GLSL has not.
	// 14000087: a fragment stage declaring the block a passthrough hands on.
	// Without the tessellation shape, which writes two of them anew.
	options = before_resources(QorTest::every_shape());
	options.tessellation_stages = false;
	for(std::uint32_t s: { 14000005u, 14000273u, 14000006u, 14000133u, 14000182u, 14000087u })
		check_seeds(s, 1, options);
	// With the tessellation shape too:
	// 52036: a fragment loop's store overwriting, past the round's discard, its word that a
	// loop in its body stored after itself (a Mesa fault through SPIR-V).
	check_seeds(52036, 1, before_resources(QorTest::every_shape()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModulesTest, testing::Range<std::uint32_t>(0, 12),
	[](const testing::TestParamInfo<std::uint32_t>& info){ return range_name(1+info.param*seeds_per_range); });

INSTANTIATE_TEST_SUITE_P(Seeds, RandomStageModulesTest, testing::Range<std::uint32_t>(0, 4),
	[](const testing::TestParamInfo<std::uint32_t>& info){ return range_name(first_stage_seed+info.param*seeds_per_range); });

// A module from a file shows every road's buffer, for cutting a failing seed down by hand.
// QOR_SL_RANDOM_OPTIONS=NAME,... writes the seeds with only the shapes named (empty: none).
TEST(RandomModulesRangeTest, SeedsFromTheEnvironment)
{
	const char* range = std::getenv("QOR_SL_RANDOM_SEEDS");
	const char* file = std::getenv("QOR_SL_RANDOM_MODULE");
	if(!range && !file)
		GTEST_SKIP() << "neither QOR_SL_RANDOM_SEEDS=FIRST:COUNT nor QOR_SL_RANDOM_MODULE=FILE is set";
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	if(file)
	{
		std::ifstream in(file);
		std::stringstream text;
		text << in.rdbuf();
		std::cout << check_module(text.str(), std::string(file)+": ", true);
		return;
	}
	char* end = nullptr;
	unsigned long first = std::strtoul(range, &end, 10);
	ASSERT_EQ(':', *end) << "QOR_SL_RANDOM_SEEDS is FIRST:COUNT";
	unsigned long count = std::strtoul(end+1, nullptr, 10);
	// Without a list, the suite's seeds: every shape.
	QorTest::RandomModuleOptions options = QorTest::every_shape();
	if(const char* names = std::getenv("QOR_SL_RANDOM_OPTIONS"))
	{
		options = QorTest::RandomModuleOptions();
		std::istringstream in(names);
		std::string name;
		while(std::getline(in, name, ','))
		{
			auto i = std::find_if(std::begin(QorTest::random_module_option_names), std::end(QorTest::random_module_option_names),
				[&name](const QorTest::RandomModuleOption& o){ return name==o.first; });
			ASSERT_TRUE(i!=std::end(QorTest::random_module_option_names)) << "QOR_SL_RANDOM_OPTIONS names an unknown option: " << name;
			options.*i->second = true;
		}
	}
	check_seeds(first, count, options);
}

}
