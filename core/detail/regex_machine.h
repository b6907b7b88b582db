#ifndef QOR_CORE_DETAIL_REGEX_MACHINE_H
#define QOR_CORE_DETAIL_REGEX_MACHINE_H

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>
#include "core/reg_match.h"

namespace Qor {
namespace Internal {

/**
Runs a regex program over one subject.

Most patterns leave one way on at every byte; those follow a single path from each start in turn
(run_single).  When two ways stay open, or the starts together cost more than a few passes, all
paths advance together instead, one byte a step, each a state of program counter and capture
record; paths from every start run side by side, told apart by where group 0 begins.

Whether a path goes on to match depends only on its counter and position, never on its captures.
So of two paths at the same counter and position, one whose record can only end up at least as
good as the other's, whatever happens next, makes the other redundant: it is dropped.  An earlier
start always wins this way, and equal records are one; that keeps the work of a step bounded by
the program and cuts loops that come back without consuming.
*/
class RegexMachine
{
private:
	/// A path waiting at pc, its capture record at offset rec of its step's arena.
	struct State
	{
		std::uint32_t pc;
		std::uint32_t next_same_pc;   // index+1 in the step's states, 0 at the end of the chain
		bool dropped;
		std::size_t rec;
	};

	/// The chain of states at one pc; valid in its step while stamp matches the step's.
	struct PcEntry
	{
		std::uint32_t pc_plus_1;
		std::uint32_t stamp;
		std::uint32_t head;
	};

	/// The states of one position.
	struct Step
	{
		std::size_t pos = 0;
		std::pmr::vector<State> states;
		std::pmr::vector<std::size_t> arena;
		std::pmr::vector<PcEntry> pcs;
		std::size_t n_pcs = 0;
		std::uint32_t stamp = 1;

		explicit Step(std::pmr::memory_resource* memory);
		void prepare(std::size_t code_size, std::size_t stride);
		void reset(std::size_t p);
	};

	/// Bytes at which a match can start after the subject's first byte.
	struct Starts
	{
		bool anywhere = false;
		unsigned n_bytes = 0;   // exact up to 1; more than one byte counts as 2
		unsigned char single = 0;
		unsigned char bytes[32] = { };
	};

	const std::string& code;
	const std::string& subject;
	const std::size_t n_groups;
	// A record is begin and end for each group; end is UNSET while the group has not matched.
	const std::size_t stride;
	// Short runs fit in this buffer and need no heap allocation; longer ones continue on the heap.
	alignas(std::max_align_t) unsigned char buffer[8192];
	std::pmr::monotonic_buffer_resource memory;
	Step steps[2];
	std::pmr::vector<std::size_t> records;   // work, best and fresh records
	std::size_t* work;
	std::size_t* best;
	bool found = false;
	Starts starts;

public:
	RegexMachine(const std::string& code, std::uint32_t n_groups, const std::string& subject);

	RegMatch run();

private:
	int survives(std::size_t pc, std::size_t pos) const;
	/// Whether there is a byte at pos; if so, pass tells whether the test at pc accepts it.
	bool test_byte(unsigned char op, std::size_t pc, std::size_t pos, bool& pass) const;
	/// Records a group's begin or end in the work record; true when group 0 ended, a match.
	bool set_group(unsigned char op, std::size_t pc, std::size_t pos);
	int run_single(std::size_t start, std::size_t& budget);
	RegMatch result() const;
	void find_starts();
	bool can_start(std::size_t pos) const;
	std::size_t next_start(std::size_t pos) const;
	void process(Step& current, std::size_t first, Step& next);
	void execute(std::size_t pc, std::size_t pos, Step& current, Step& next);
	void add(Step& step, std::size_t pc, const std::size_t* record);
	PcEntry& find_pc(Step& step, std::size_t pc);
	void offer_match();
	bool better(const std::size_t* a, const std::size_t* b) const;
	bool covers(const std::size_t* a, const std::size_t* b, std::size_t pos) const;
};

} // namespace Internal
} // namespace Qor

#endif
