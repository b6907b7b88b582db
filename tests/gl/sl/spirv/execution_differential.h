#ifndef QOR_TESTS_GL_SL_SPIRV_EXECUTION_DIFFERENTIAL_H
#define QOR_TESTS_GL_SL_SPIRV_EXECUTION_DIFFERENTIAL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace QorTest {

/** What every case's source is put after: the stage and the buffer it
reads and writes. */
extern const char header[];

const unsigned n_results = 16;
const unsigned n_values = 24;
const unsigned results_offset = 12;
const unsigned values_offset = results_offset+n_results;
const unsigned buffer_words = values_offset+n_values;

/** The buffer as each case finds it. */
std::vector<std::uint32_t> initial_buffer();

/** Our SPIR-V of the source, with the optimiser or without. */
std::vector<std::uint32_t> compile_spirv(const std::string& source, bool optimize);

/** What a case exercises; a group is one test, so ctest gives it one process and one GL context. */
enum CaseGroup
{
	EXPRESSIONS,
	OUT_PARAMETERS,
	TARGETS_EVALUATED_ONCE,
	UNUSED_INITIALISERS,
	CALL_ORDER,
	ALIAS_CONSTRUCTORS,
	NEIGHBOURS,
	DRIVER_ORDER,
	INLINED_ARGUMENTS,
	PLAIN_STORE_ORDER,
	RESERVED_NAMES,
	ACCESS_CHAIN_ORDER,
	SINGLE_EVALUATION,
	NORMALISED_ORDER,
	SHADOWED_NAMES,
	LANGUAGE_READING,
	OPTIMISED_ORDER
};

struct ExecutionCase
{
	const char* name;
	const char* source;
	/** Hand-computed leading results; 0xDEADBEEF where nothing is written,
	as for every word past the list. */
	std::vector<std::uint32_t> expected;
	CaseGroup group = EXPRESSIONS;
	/** glslang does not fold every built-in that the language makes constant. */
	bool without_glslang = false;
};

const std::uint32_t X = 0xDEADBEEF;

inline std::uint32_t u(int i)
{
	return static_cast<std::uint32_t>(i);
}

/** Makes a file's table of cases known to the group tests: each file of
cases defines one beside its table. */
class CaseTable
{
public:
	template<std::size_t N>
	explicit CaseTable(const ExecutionCase (&cases)[N]): CaseTable(cases, N) { }
	CaseTable(const ExecutionCase*, std::size_t);
};

/** The cases of every table, each table in its own order. */
const std::vector<ExecutionCase>& get_cases();

/** Runs the case on every road; each failure names the case, the road and the word. */
void check_execution_case(const ExecutionCase&);

/** Checks the hand-worked results against the reference compiler's own
reading of the module text, which none of our passes touched. */
void check_source_reading(const ExecutionCase&);

/** Runs the cases of one group; each file of cases instantiates it for its
groups under the prefix Groups, with group_name naming the tests. */
class ExecutionDifferentialTest: public testing::TestWithParam<CaseGroup>
{ };

std::string group_name(const testing::TestParamInfo<CaseGroup>&);

} // namespace QorTest

#endif
