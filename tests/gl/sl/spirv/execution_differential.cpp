// The execution differential's harness: each compute shader runs on the
// driver on every road of ours, as our GLSL, as our SPIR-V, as our SPIR-V
// without the optimiser and as glslang's SPIR-V made from our GLSL.  All must
// write the same buffer, and the integer results must equal the values
// worked out by hand, which alone catches a fault that every output shares.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/roads.h"
#include "tests/gl/sl/spirv/execution_differential.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {

const char header[] =
	"#pragma QOR stage(compute)\n"
	"layout(local_size_x=1) in;\n"
	"layout(std430, binding=0) buffer Data { int ia[4]; uint ua[4]; float fa[4]; uint results[16]; float values[24]; };\n";

std::vector<std::uint32_t> initial_buffer()
{
	std::vector<std::uint32_t> words(buffer_words, 0xDEADBEEF);
	const std::int32_t ints[4] = { 3, -7, 12, 0 };
	const std::uint32_t uints[4] = { 5, 0xFFFFFFF0u, 2, 9 };
	const float floats[4] = { 1.5f, -2.25f, 0.5f, 4.0f };
	std::memcpy(&words[0], ints, sizeof(ints));
	std::memcpy(&words[4], uints, sizeof(uints));
	std::memcpy(&words[8], floats, sizeof(floats));
	return words;
}

std::vector<std::uint32_t> compile_spirv(const std::string& source, bool optimize)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source(source, "execution.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	compiler.compile(Compiler::SPIRV);
	return compiler.get_combined_spirv();
}

namespace {

float as_float(std::uint32_t w)
{
	float f;
	std::memcpy(&f, &w, sizeof(f));
	return f;
}

const char* const group_names[] = { "Expressions", "OutParameters", "TargetsEvaluatedOnce", "UnusedInitialisers",
	"CallOrder", "AliasConstructors", "Neighbours", "DriverOrder", "InlinedArguments", "PlainStoreOrder",
	"ReservedNames", "AccessChainOrder", "SingleEvaluation", "NormalisedOrder", "ShadowedNames",
	"LanguageReading", "OptimisedOrder" };

std::vector<ExecutionCase>& get_table()
{
	static std::vector<ExecutionCase> all;
	return all;
}

std::string word_text(std::uint32_t w)
{
	std::ostringstream out;
	out << static_cast<std::int32_t>(w) << " (0x" << std::hex << w << ")";
	return out.str();
}

}

CaseTable::CaseTable(const ExecutionCase* cases, std::size_t n)
{
	get_table().insert(get_table().end(), cases, cases+n);
}

const std::vector<ExecutionCase>& get_cases()
{
	return get_table();
}

std::string group_name(const testing::TestParamInfo<CaseGroup>& info)
{
	return group_names[info.param];
}

void check_execution_case(const ExecutionCase& c)
{
	using QorTest::OUR_GLSL;
	using QorTest::N_ROADS;
	QorTest::RoadRun runs[N_ROADS];
	// What the optimiser does must not change what the module computes.
	std::vector<QorTest::Road> roads = { OUR_GLSL, QorTest::OUR_SPIRV, QorTest::GLSLANG_SPIRV, QorTest::UNOPTIMISED_SPIRV };
	if(c.without_glslang)
		roads.erase(roads.begin()+2);
	QorTest::run_roads(std::string(header)+c.source, initial_buffer(), roads, runs);

	for(QorTest::Road r: roads)
	{
		const QorTest::RoadRun& run = runs[r];
		std::string where = std::string("case '")+c.name+"', road '"+QorTest::road_names[r]+"': ";
		if(!run.error.empty())
		{
			ADD_FAILURE() << where << run.error << "\n" << run.get_listing();
			continue;
		}
		bool failed = false;
		for(unsigned i=0; i<n_results; ++i)
		{
			std::uint32_t expected = (i<c.expected.size() ? c.expected[i] : X);
			std::uint32_t got = run.buffer[results_offset+i];
			if(got!=expected)
			{
				ADD_FAILURE() << where << "results[" << i << "] is " << word_text(got) << ", expected " << word_text(expected);
				failed = true;
			}
		}
		// The inputs the shader may change, and the float values, against the driver's compile of our GLSL.
		const QorTest::RoadRun& base = runs[OUR_GLSL];
		if(r!=OUR_GLSL && base.error.empty())
		{
			for(unsigned i=0; i<results_offset; ++i)
				if(run.buffer[i]!=base.buffer[i])
				{
					ADD_FAILURE() << where << "input word " << i << " is " << word_text(run.buffer[i]) << ", our GLSL wrote "
						<< word_text(base.buffer[i]);
					failed = true;
				}
			for(unsigned i=values_offset; i<buffer_words; ++i)
			{
				float a = as_float(run.buffer[i]), b = as_float(base.buffer[i]);
				// A few units in the last place, as two compiles may order operations differently.
				if(run.buffer[i]!=base.buffer[i] && !(std::abs(a-b)<=4*std::abs(std::nextafter(b, 0.0f)-b)+1e-30f))
				{
					ADD_FAILURE() << where << "values[" << i-values_offset << "] is " << a << ", our GLSL wrote " << b;
					failed = true;
				}
			}
		}
		if(failed)
			ADD_FAILURE() << where << "the driver was given\n" << run.get_listing();
	}
}

void check_source_reading(const ExecutionCase& c)
{
	QorTest::RoadRun runs[QorTest::N_ROADS];
	QorTest::run_roads(std::string(header)+c.source, initial_buffer(), { QorTest::SOURCE }, runs);
	const QorTest::RoadRun& run = runs[QorTest::SOURCE];
	ASSERT_TRUE(run.error.empty()) << "case '" << c.name << "', the module's own text: " << run.error;
	for(unsigned i=0; i<n_results; ++i)
		EXPECT_EQ(run.buffer[results_offset+i], (i<c.expected.size() ? c.expected[i] : X))
			<< "case '" << c.name << "', the module's own text: results[" << i << "]";
}

TEST_P(ExecutionDifferentialTest, AllRoadsComputeTheStatedResults)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	for(const ExecutionCase& c: get_cases())
		if(c.group==GetParam())
		{
			check_execution_case(c);
			if(c.group==OPTIMISED_ORDER)
				check_source_reading(c);
		}
}

} // namespace QorTest
