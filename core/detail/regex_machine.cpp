#include "core/detail/regex_machine.h"
#include <algorithm>
#include <cstring>
#include "core/detail/regex_code.h"
#include "core/exceptions.h"

namespace Qor {
namespace Detail {

namespace {

const std::size_t UNSET = static_cast<std::size_t>(-1);

} // namespace

void RegexMachine::Step::clear()
{
	states.clear();
	arena.clear();
	std::fill(table.begin(), table.end(), 0);
	std::fill(pcs.begin(), pcs.end(), PcEntry());
	n_pcs = 0;
}

RegexMachine::RegexMachine(const std::string& c, std::uint32_t n, const std::string& s):
	code(c),
	subject(s),
	n_groups(n),
	stride(2*static_cast<std::size_t>(n)),
	work(stride),
	best(stride)
{
	for(Step& step: steps)
	{
		step.table.assign(16, 0);
		step.pcs.assign(16, PcEntry());
	}
}

RegMatch RegexMachine::run()
{
	const std::size_t n = subject.size();
	std::vector<std::size_t> fresh(stride, 0);
	for(std::size_t g=0; g<n_groups; ++g)
		fresh[2*g+1] = UNSET;

	for(std::size_t pos=0; pos<=n; ++pos)
	{
		Step& current = steps[pos&1];
		Step& next = steps[(pos+1)&1];
		next.clear();
		process(current, 0, pos, next);
		// A new start comes last, so that its paths meet those of earlier starts already in place.
		// Once something has matched, a later start cannot win.
		if(!found && pos<n)
		{
			const std::size_t first = current.states.size();
			fresh[0] = pos;
			add(current, 0, fresh.data());
			process(current, first, pos, next);
		}
		if(next.states.empty() && (found || pos+1>=n))
			break;
	}

	if(!found)
		return RegMatch();
	std::vector<RegMatch::Group> groups(n_groups);
	for(std::size_t g=0; g<n_groups; ++g)
		if(best[2*g+1]!=UNSET)
		{
			groups[g].matched = true;
			groups[g].begin = best[2*g];
			groups[g].end = best[2*g+1];
		}
	return RegMatch(subject, std::move(groups));
}

void RegexMachine::process(Step& current, std::size_t first, std::size_t pos, Step& next)
{
	for(std::size_t i=first; i<current.states.size(); ++i)
	{
		const State state = current.states[i];
		const std::size_t* record = current.arena.data()+state.rec;
		// A path from an earlier start at the same place has the same future with a better match.
		if(record[0]>find_pc(current, state.pc).min_begin || (found && record[0]>best[0]))
			continue;
		std::memcpy(work.data(), record, stride*sizeof(std::size_t));
		execute(state.pc, pos, current, next);
	}
}

void RegexMachine::execute(std::size_t pc, std::size_t pos, Step& current, Step& next)
{
	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const std::size_t size = code.size();
	const std::size_t n = subject.size();
	const bool at_end = (pos==n);
	const unsigned c = (at_end ? 0 : static_cast<unsigned char>(subject[pos]));
	bool invert = false;
	while(pc<size)
	{
		bool pass;
		std::size_t length;
		switch(program[pc])
		{
		case JUMP:
			pc += 3+read_i16(code, pc+1);
			continue;
		case ND_JUMP:
			add(current, pc+3+read_i16(code, pc+1), work.data());
			pc += 3;
			continue;
		case GROUP_BEGIN:
		case GROUP_END:
		{
			const unsigned g = read_u16(code, pc+1);
			if(g>=n_groups)
				throw internal_error("invalid group in regex bytecode");
			if(work[2*g+1]==UNSET)
			{
				if(program[pc]==GROUP_BEGIN)
					work[2*g] = pos;
				else
					work[2*g+1] = pos;
			}
			if(g==0 && program[pc]==GROUP_END)
				offer_match();
			pc += 3;
			continue;
		}
		case NEGATE:
			invert = true;
			++pc;
			continue;
		case MATCH_BEGIN:
		case MATCH_END:
			if((program[pc]==MATCH_BEGIN ? pos==0 : at_end)==invert)
				return;
			invert = false;
			++pc;
			continue;
		case MATCH_CHAR:
			pass = (c==program[pc+1]);
			length = 2;
			break;
		case MATCH_RANGE:
			pass = (c>=program[pc+1] && c<=program[pc+2]);
			length = 3;
			break;
		case MATCH_MASK:
			pass = (program[pc+1+(c>>3)]>>(c&7))&1;
			length = 33;
			break;
		case MATCH_ANY:
			pass = true;
			length = 1;
			break;
		default:
			throw internal_error("invalid instruction in regex bytecode");
		}
		// A byte test: at the end of the subject there is no byte and the path goes no further.
		if(!at_end && pass!=invert)
			add(next, pc+length, work.data());
		return;
	}
}

void RegexMachine::offer_match()
{
	if(!found || better(work.data(), best.data()))
		best = work;
	found = true;
}

bool RegexMachine::better(const std::size_t* a, const std::size_t* b) const
{
	for(std::size_t i=0; i<stride; i+=2)
	{
		const bool a_matched = (a[i+1]!=UNSET);
		const bool b_matched = (b[i+1]!=UNSET);
		if(a_matched!=b_matched)
			return a_matched;
		if(!a_matched)
			continue;
		if(a[i]!=b[i])
			return a[i]<b[i];
		if(a[i+1]!=b[i+1])
			return a[i+1]>b[i+1];
	}
	return false;
}

std::uint32_t RegexMachine::hash(std::size_t pc, const std::size_t* record) const
{
	std::uint64_t h = pc*0x9E3779B97F4A7C15ULL;
	for(std::size_t i=0; i<stride; ++i)
		h = (h^record[i])*0xFF51AFD7ED558CCDULL;
	return static_cast<std::uint32_t>(h>>32);
}

RegexMachine::PcEntry& RegexMachine::find_pc(Step& step, std::size_t pc)
{
	std::size_t mask = step.pcs.size()-1;
	std::size_t slot = (pc*0x9E3779B97F4A7C15ULL>>40)&mask;
	for(; step.pcs[slot].pc_plus_1; slot=(slot+1)&mask)
		if(step.pcs[slot].pc_plus_1==pc+1)
			return step.pcs[slot];

	if(2*(step.n_pcs+1)>step.pcs.size())
	{
		std::vector<PcEntry> old(2*step.pcs.size());
		old.swap(step.pcs);
		mask = step.pcs.size()-1;
		for(const PcEntry& e: old)
			if(e.pc_plus_1)
			{
				std::size_t s = ((e.pc_plus_1-1)*0x9E3779B97F4A7C15ULL>>40)&mask;
				while(step.pcs[s].pc_plus_1)
					s = (s+1)&mask;
				step.pcs[s] = e;
			}
		return find_pc(step, pc);
	}
	++step.n_pcs;
	step.pcs[slot].pc_plus_1 = static_cast<std::uint32_t>(pc+1);
	return step.pcs[slot];
}

void RegexMachine::add(Step& step, std::size_t pc, const std::size_t* record)
{
	PcEntry& entry = find_pc(step, pc);
	if(record[0]>entry.min_begin)
		return;
	entry.min_begin = record[0];

	const std::uint32_t h = hash(pc, record);
	const std::size_t mask = step.table.size()-1;
	std::size_t slot = h&mask;
	for(; step.table[slot]; slot=(slot+1)&mask)
	{
		const State& other = step.states[step.table[slot]-1];
		if(other.hash==h && other.pc==pc &&
			std::memcmp(step.arena.data()+other.rec, record, stride*sizeof(std::size_t))==0)
			return;
	}
	step.states.push_back({ static_cast<std::uint32_t>(pc), h, step.arena.size() });
	step.arena.insert(step.arena.end(), record, record+stride);
	step.table[slot] = static_cast<std::uint32_t>(step.states.size());
	if(step.states.size()*2>step.table.size())
		grow_table(step);
}

void RegexMachine::grow_table(Step& step)
{
	step.table.assign(step.table.size()*2, 0);
	const std::size_t mask = step.table.size()-1;
	for(std::size_t i=0; i<step.states.size(); ++i)
	{
		std::size_t slot = step.states[i].hash&mask;
		while(step.table[slot])
			slot = (slot+1)&mask;
		step.table[slot] = static_cast<std::uint32_t>(i+1);
	}
}

} // namespace Detail
} // namespace Qor
