#ifndef QOR_TESTS_GL_SL_RANDOM_MODULE_H
#define QOR_TESTS_GL_SL_RANDOM_MODULE_H

#include <cstdint>
#include <string>

namespace QorTest {

struct RandomModuleOptions
{
	/** Writes "in" on some value parameters. */
	bool explicit_in = false;
	/** Writes &=, |= and ^=, which our compiler refuses on ints today. */
	bool bitwise_assignments = false;
	/** Writes calls, assignments and increments in the increment of a for
	loop (calls only where its condition is plain). */
	bool effectful_for_increments = false;
	/** Copies arrays and structs holding arrays whole, then changes them. */
	bool whole_copies = false;
	/** Lets a subscript write the variable it subscripts (v[f()] with f
	writing v). */
	bool self_writing_subscripts = false;
	/** Names some locals of the helpers like globals. */
	bool shadowing_locals = false;
	/** Shifts an int by a uint and a uint by an int. */
	bool mixed_shifts = false;
};

/** Words of the storage buffer the modules read and write: ia[8], fa[4],
ua[4] and r[32] in std430 layout. */
const unsigned random_module_buffer_words = 48;

/** A compute module in our language whose behaviour is defined on every
road: indices in range, loops bounded, no division, no recursion, every
variable written before it is read.  It reads ia, fa and ua and leaves
checksums of its variables in r.  The generator's own PRNG makes a seed
the same module on every machine. */
std::string make_random_module(std::uint32_t seed, const RandomModuleOptions& = RandomModuleOptions());

/** The buffer's contents before a run. */
void fill_random_module_buffer(std::uint32_t* words);

} // namespace QorTest

#endif
