// Random modules run on every road: our GLSL on the driver, our SPIR-V with
// and without the optimiser, and glslang's SPIR-V of our GLSL.  Each module
// is defined in our language, so every road must leave the same buffer.
// QOR_SL_RANDOM_SEEDS=FIRST:COUNT runs other seeds (scripts/sl-random-modules).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/glslang.h"
#include "tests/gl/sl/random_module.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::ComputeRunner;

namespace {

enum Road
{
	OUR_GLSL,
	OUR_SPIRV,
	GLSLANG_SPIRV,
	UNOPTIMISED_SPIRV,
	N_ROADS
};

const char* const road_names[N_ROADS] = { "our GLSL", "our SPIR-V", "glslang's SPIR-V of our GLSL",
	"our SPIR-V without the optimiser" };

struct RoadRun
{
	std::vector<std::uint32_t> buffer;
	std::string error;
};

std::vector<std::uint32_t> compile_spirv(const std::string& source, bool optimise)
{
	Compiler compiler(Features::latest(OPENGL));
	CompilerTestPeer::set_run_optimizer(compiler, optimise);
	compiler.set_source(source, "random.glsl");
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

std::string compile_glsl(const std::string& source)
{
	Compiler compiler(Features::from_api_version(OPENGL, Version(4, 50)));
	compiler.set_source(source, "random.glsl");
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::COMPUTE);
}

std::vector<std::uint32_t> initial_buffer()
{
	std::vector<std::uint32_t> words(QorTest::random_module_buffer_words);
	QorTest::fill_random_module_buffer(words.data());
	return words;
}

void run_spirv(const std::vector<std::uint32_t>& words, RoadRun& run)
{
	ToolResult check = run_spirv_val(words, "spv1.5");
	if(check.status!=0)
		run.error = "spirv-val refused it: "+check.output;
	else
		run.buffer = ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), words } }, initial_buffer(), run.error);
}

std::string buffer_text(const std::vector<std::uint32_t>& words)
{
	static const char* const parts[] = { "ia", "fa", "ua", "r" };
	static const unsigned starts[] = { 0, 8, 12, 16, QorTest::random_module_buffer_words };
	std::ostringstream out;
	for(unsigned p=0; p<4; ++p)
	{
		out << "  " << parts[p] << ":";
		for(unsigned i=starts[p]; i<starts[p+1]; ++i)
			out << ' ' << static_cast<std::int32_t>(words[i]);
		out << '\n';
	}
	return out.str();
}

/** Runs a module on every road; empty when they all agree, else everything
needed to reproduce it alone. */
std::string check_module(const std::string& source, const std::string& where, bool verbose = false)
{
	RoadRun runs[N_ROADS];
	std::string glsl;
	try
	{
		glsl = compile_glsl(source);
	}
	catch(const std::exception& e)
	{
		runs[OUR_GLSL].error = runs[GLSLANG_SPIRV].error = std::string("our compiler refused it: ")+e.what();
	}
	if(!glsl.empty())
	{
		runs[OUR_GLSL].buffer = ComputeRunner::run({ { GL_COMPUTE_SHADER, glsl, { } } }, initial_buffer(), runs[OUR_GLSL].error);
		std::vector<std::uint32_t> reference;
		GlslangResult status = compile_glslang_spirv({ ".comp", glsl }, reference);
		if(status.status==0)
			runs[GLSLANG_SPIRV].buffer = ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), reference } },
				initial_buffer(), runs[GLSLANG_SPIRV].error);
		else
			runs[GLSLANG_SPIRV].error = "glslang refused our GLSL: "+status.log;
	}
	for(Road r: { OUR_SPIRV, UNOPTIMISED_SPIRV })
	{
		try
		{
			run_spirv(compile_spirv(source, r==OUR_SPIRV), runs[r]);
		}
		catch(const std::exception& e)
		{
			runs[r].error = std::string("our compiler refused it: ")+e.what();
		}
	}

	bool agree = true;
	for(const RoadRun& run: runs)
		agree = agree && run.error.empty() && run.buffer==runs[0].buffer;
	if(agree && !verbose)
		return std::string();
	std::ostringstream report;
	report << where << (agree ? "the roads agree\n" : "the roads disagree\n");
	for(unsigned r=0; r<N_ROADS; ++r)
	{
		report << road_names[r] << ":\n";
		if(!runs[r].error.empty())
			report << "  " << runs[r].error << '\n';
		else
			report << buffer_text(runs[r].buffer);
	}
	report << "module:\n" << source << "our GLSL:\n" << glsl;
	return report.str();
}

void check_seeds(std::uint32_t first, std::uint32_t count)
{
	for(std::uint32_t s=first; s<first+count; ++s)
	{
		std::string failure = check_module(QorTest::make_random_module(s), "random module seed "+std::to_string(s)+": ");
		if(!failure.empty())
			ADD_FAILURE() << failure;
	}
}

const std::uint32_t seeds_per_range = 10;

/** Each range is its own ctest entry, so that they run side by side. */
class RandomModulesTest: public testing::TestWithParam<std::uint32_t>
{ };

TEST_P(RandomModulesTest, AllRoadsWriteTheSameBuffer)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	check_seeds(1+GetParam()*seeds_per_range, seeds_per_range);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModulesTest, testing::Range<std::uint32_t>(0, 12),
	[](const testing::TestParamInfo<std::uint32_t>& info){
		std::uint32_t first = 1+info.param*seeds_per_range;
		return std::to_string(first)+"to"+std::to_string(first+seeds_per_range-1);
	});

// A module from a file shows every road's buffer, for cutting a failing seed down by hand.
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
	check_seeds(first, count);
}

}
