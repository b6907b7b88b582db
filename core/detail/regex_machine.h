#ifndef QOR_CORE_DETAIL_REGEX_MACHINE_H
#define QOR_CORE_DETAIL_REGEX_MACHINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "core/reg_match.h"

namespace Qor {
namespace Detail {

/**
Runs a regex program over one subject.  All paths through the program advance together, one byte
a step; each path is a state of program counter and capture record.  Paths from every start
offset run side by side, told apart by where group 0 begins, so a search is one pass.  Whether a
path can still match depends only on its counter and position, never on its captures; so of the
paths at one counter only those of the earliest start are kept, and two with the same record are
one.  That bounds the work of a step and cuts loops that come back without consuming.
*/
class RegexMachine
{
private:
	/// A path waiting at pc with its capture record at offset rec of its step's arena.
	struct State
	{
		std::uint32_t pc;
		std::uint32_t hash;
		std::size_t rec;
	};

	/// The earliest start of the paths at one program counter.
	struct PcEntry
	{
		std::uint32_t pc_plus_1 = 0;
		std::size_t min_begin = static_cast<std::size_t>(-1);
	};

	/// The distinct states of one position, found through a table on (pc, record) and one on pc.
	struct Step
	{
		std::vector<State> states;
		std::vector<std::size_t> arena;
		std::vector<std::uint32_t> table;
		std::vector<PcEntry> pcs;
		std::size_t n_pcs = 0;

		void clear();
	};

	const std::string& code;
	const std::string& subject;
	const std::size_t n_groups;
	// A record is begin and end for each group; end is UNSET while the group has not matched.
	const std::size_t stride;
	Step steps[2];
	std::vector<std::size_t> work;
	std::vector<std::size_t> best;
	bool found = false;

public:
	RegexMachine(const std::string& code, std::uint32_t n_groups, const std::string& subject);

	RegMatch run();

private:
	void process(Step& current, std::size_t first, std::size_t pos, Step& next);
	void execute(std::size_t pc, std::size_t pos, Step& current, Step& next);
	PcEntry& find_pc(Step& step, std::size_t pc);
	void add(Step& step, std::size_t pc, const std::size_t* record);
	void grow_table(Step& step);
	void offer_match();
	bool better(const std::size_t* a, const std::size_t* b) const;
	std::uint32_t hash(std::size_t pc, const std::size_t* record) const;
};

} // namespace Detail
} // namespace Qor

#endif
