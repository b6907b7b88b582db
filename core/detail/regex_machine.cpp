#include "core/detail/regex_machine.h"
#include <cstring>
#include "core/detail/regex_code.h"
#include "core/exceptions.h"

namespace Qor {
namespace Internal {

namespace {

const std::size_t UNSET = static_cast<std::size_t>(-1);
// Programs up to this size index their pc table directly instead of hashing.
const std::size_t DIRECT_PCS = 256;

bool has_byte(const unsigned char* mask, unsigned c)
{
	return (mask[c>>3]>>(c&7))&1;
}

} // namespace

RegexMachine::Step::Step(std::pmr::memory_resource* m):
	states(m),
	arena(m),
	pcs(m)
{ }

void RegexMachine::Step::prepare(std::size_t code_size, std::size_t stride)
{
	states.reserve(8);
	arena.reserve(8*stride);
	pcs.resize(code_size<=DIRECT_PCS ? code_size : 16);
}

void RegexMachine::Step::reset(std::size_t p)
{
	pos = p;
	states.clear();
	arena.clear();
	n_pcs = 0;
	if(++stamp==0)
	{
		pcs.assign(pcs.size(), PcEntry());
		stamp = 1;
	}
}

RegexMachine::RegexMachine(const std::string& c, std::uint32_t n, const std::string& s):
	code(c),
	subject(s),
	n_groups(n),
	stride(2*static_cast<std::size_t>(n)),
	memory(buffer, sizeof(buffer)),
	steps{ Step(&memory), Step(&memory) },
	records(3*stride, &memory)
{
	work = records.data();
	best = work+stride;
}

void RegexMachine::find_starts()
{
	// A short walk over the paths from the first instruction to their first byte test; paths
	// through "^" lead nowhere from a later start.  Anything unusual means any byte may start.
	const unsigned LIMIT = 64;
	std::size_t pending[LIMIT];
	std::size_t seen[LIMIT];
	unsigned n_pending = 0;
	unsigned n_seen = 0;
	auto push = [&](std::size_t pc) {
		for(unsigned i=0; i<n_seen; ++i)
			if(seen[i]==pc)
				return true;
		if(n_seen==LIMIT)
			return false;
		seen[n_seen++] = pc;
		pending[n_pending++] = pc;
		return true;
	};
	auto add_bytes = [&](unsigned lo, unsigned hi, const unsigned char* mask, bool invert) {
		// Count single bytes as they come, so that a set of one byte is known without a scan.
		if(!mask && !invert && lo==hi)
		{
			if(!has_byte(starts.bytes, lo))
			{
				starts.bytes[lo>>3] |= 1<<(lo&7);
				starts.single = static_cast<unsigned char>(lo);
				++starts.n_bytes;
			}
			return;
		}
		starts.n_bytes = 2;
		unsigned char set[32] = { };
		if(mask)
			std::memcpy(set, mask, sizeof(set));
		else
			for(unsigned v=lo; v<=hi; ++v)
				set[v>>3] |= 1<<(v&7);
		for(unsigned i=0; i<32; ++i)
			starts.bytes[i] |= (invert ? ~set[i] : set[i]);
	};

	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const std::size_t size = code.size();
	unsigned budget = 1024;
	push(0);
	while(n_pending>0)
	{
		std::size_t pc = pending[--n_pending];
		bool invert = false;
		bool path_open = true;
		while(path_open && pc<size)
		{
			if(--budget==0)
			{
				starts.anywhere = true;
				return;
			}
			switch(program[pc])
			{
			case JUMP:
				pc += 3+read_i16(code, pc+1);
				break;
			case ND_JUMP:
				if(!push(pc+3+read_i16(code, pc+1)))
				{
					starts.anywhere = true;
					return;
				}
				pc += 3;
				break;
			case GROUP_BEGIN:
				pc += 3;
				break;
			case GROUP_END:
				// A match without a byte: it can start anywhere.
				if(read_u16(code, pc+1)==0)
				{
					starts.anywhere = true;
					return;
				}
				pc += 3;
				break;
			case NEGATE:
				invert = true;
				++pc;
				break;
			case MATCH_BEGIN:
			case MATCH_END:
				// Neither holds at a start after the first byte and before the end.
				path_open = invert;
				invert = false;
				++pc;
				break;
			case MATCH_CHAR:
				add_bytes(program[pc+1], program[pc+1], nullptr, invert);
				path_open = false;
				break;
			case MATCH_RANGE:
				add_bytes(program[pc+1], program[pc+2], nullptr, invert);
				path_open = false;
				break;
			case MATCH_MASK:
				add_bytes(0, 0, program+pc+1, invert);
				path_open = false;
				break;
			case MATCH_ANY:
				add_bytes(0, 255, nullptr, invert);
				path_open = false;
				break;
			default:
				starts.anywhere = true;
				return;
			}
		}
	}
}

bool RegexMachine::can_start(std::size_t pos) const
{
	return pos==0 || starts.anywhere || has_byte(starts.bytes, static_cast<unsigned char>(subject[pos]));
}

std::size_t RegexMachine::next_start(std::size_t pos) const
{
	const std::size_t n = subject.size();
	if(pos>=n || starts.anywhere)
		return pos;
	if(starts.n_bytes==1)
	{
		const void* hit = std::memchr(subject.data()+pos, starts.single, n-pos);
		return hit ? static_cast<const char*>(hit)-subject.data() : n;
	}
	while(pos<n && !can_start(pos))
		++pos;
	return pos;
}

int RegexMachine::survives(std::size_t pc, std::size_t pos) const
{
	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const std::size_t size = code.size();
	bool invert = false;
	for(unsigned guard=0; guard<64 && pc<size; ++guard)
	{
		const unsigned char op = program[pc];
		bool pass;
		switch(op)
		{
		case JUMP:
			pc += 3+read_i16(code, pc+1);
			continue;
		case GROUP_BEGIN:
			pc += 3;
			continue;
		case GROUP_END:
			// The way ends in a match here.
			if(read_u16(code, pc+1)==0)
				return 1;
			pc += 3;
			continue;
		case NEGATE:
			invert = true;
			++pc;
			continue;
		case MATCH_BEGIN:
		case MATCH_END:
			if((op==MATCH_BEGIN ? pos==0 : pos==subject.size())==invert)
				return 0;
			invert = false;
			++pc;
			continue;
		case MATCH_CHAR: case MATCH_RANGE: case MATCH_MASK: case MATCH_ANY:
			if(!test_byte(op, pc, pos, pass))
				return 0;
			return pass!=invert;
		default:
			return -1;
		}
	}
	return pc>=size ? 0 : -1;
}

bool RegexMachine::test_byte(unsigned char op, std::size_t pc, std::size_t pos, bool& pass) const
{
	if(pos==subject.size())
		return false;
	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const unsigned c = static_cast<unsigned char>(subject[pos]);
	switch(op)
	{
	case MATCH_CHAR: pass = (c==program[pc+1]); break;
	case MATCH_RANGE: pass = (c>=program[pc+1] && c<=program[pc+2]); break;
	case MATCH_MASK: pass = has_byte(program+pc+1, c); break;
	default: pass = true; break;
	}
	return true;
}

int RegexMachine::run_single(std::size_t start, std::size_t& budget)
{
	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const std::size_t size = code.size();
	std::size_t pos = start;
	bool invert = false;
	for(std::size_t pc=0; pc<size; )
	{
		const unsigned char op = program[pc];
		bool pass;
		switch(op)
		{
		case JUMP:
			pc += 3+read_i16(code, pc+1);
			continue;
		case ND_JUMP:
		{
			// Go on only where the next byte leaves a single way.
			const std::size_t target = pc+3+read_i16(code, pc+1);
			const int jump = survives(target, pos);
			const int stay = survives(pc+3, pos);
			if(jump<0 || stay<0 || (jump && stay))
				return -1;
			if(!jump && !stay)
				return 0;
			pc = (jump ? target : pc+3);
			continue;
		}
		case GROUP_BEGIN:
		case GROUP_END:
			if(set_group(op, pc, pos))
				return 1;
			pc += 3;
			continue;
		case NEGATE:
			invert = true;
			++pc;
			continue;
		case MATCH_BEGIN: pass = (pos==0); break;
		case MATCH_END: pass = (pos==subject.size()); break;
		case MATCH_CHAR: case MATCH_RANGE: case MATCH_MASK: case MATCH_ANY:
			if(!test_byte(op, pc, pos, pass))
				return 0;
			if(budget--==0)
				return -1;
			++pos;
			break;
		default:
			throw internal_error("invalid instruction in regex bytecode");
		}
		if(pass==invert)
			return 0;
		invert = false;
		pc += regex_op_length(op);
	}
	return 0;
}

RegMatch RegexMachine::run()
{
	const std::size_t n = subject.size();
	find_starts();
	std::size_t* fresh = best+stride;
	for(std::size_t g=0; g<n_groups; ++g)
	{
		fresh[2*g] = 0;
		fresh[2*g+1] = UNSET;
	}

	// Most patterns of the system leave one way on at every byte: follow that one path from each
	// start in turn, the plain algorithm with a single thread.  Where two ways stay open, or the
	// starts cost too much together, run all paths at once instead.
	std::size_t budget = 4*n+64;
	int outcome = 0;
	for(std::size_t pos=0; pos<n && outcome==0; pos=next_start(pos+1))
	{
		std::memcpy(work, fresh, stride*sizeof(std::size_t));
		outcome = run_single(pos, budget);
	}
	if(outcome>=0)
	{
		found = (outcome==1);
		if(found)
			std::memcpy(best, work, stride*sizeof(std::size_t));
		return result();
	}

	for(Step& step: steps)
		step.prepare(code.size(), stride);
	std::size_t pos = 0;
	steps[0].reset(0);
	while(true)
	{
		Step& current = steps[pos&1];
		Step& next = steps[(pos+1)&1];
		next.reset(pos+1);
		process(current, 0, next);
		// A new start comes last, so that paths of earlier starts are in place to cover its own.
		// Once something has matched, a later start cannot win.
		if(!found && pos<n && can_start(pos))
		{
			const std::size_t first = current.states.size();
			fresh[0] = pos;
			add(current, 0, fresh);
			process(current, first, next);
		}
		if(pos==n || (next.states.empty() && found))
			break;
		if(next.states.empty())
		{
			// Nothing alive: go straight to the next byte at which a match can start.
			pos = next_start(pos+1);
			if(pos>=n)
				break;
			steps[pos&1].reset(pos);
		}
		else
			++pos;
	}

	return result();
}

RegMatch RegexMachine::result() const
{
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

void RegexMachine::process(Step& current, std::size_t first, Step& next)
{
	for(std::size_t i=first; i<current.states.size(); ++i)
	{
		const State state = current.states[i];
		if(state.dropped)
			continue;
		const std::size_t* record = current.arena.data()+state.rec;
		if(found && record[0]>best[0])
			continue;
		std::memcpy(work, record, stride*sizeof(std::size_t));
		execute(state.pc, current.pos, current, next);
	}
}

void RegexMachine::execute(std::size_t pc, std::size_t pos, Step& current, Step& next)
{
	const unsigned char* program = reinterpret_cast<const unsigned char*>(code.data());
	const std::size_t size = code.size();
	const bool at_end = (pos==subject.size());
	bool invert = false;
	while(pc<size)
	{
		const unsigned char op = program[pc];
		switch(op)
		{
		case JUMP:
			pc += 3+read_i16(code, pc+1);
			continue;
		case ND_JUMP:
			add(current, pc+3+read_i16(code, pc+1), work);
			pc += 3;
			continue;
		case GROUP_BEGIN:
		case GROUP_END:
			if(set_group(op, pc, pos))
				offer_match();
			pc += 3;
			continue;
		case NEGATE:
			invert = true;
			++pc;
			continue;
		case MATCH_BEGIN:
		case MATCH_END:
			if((op==MATCH_BEGIN ? pos==0 : at_end)==invert)
				return;
			invert = false;
			++pc;
			continue;
		case MATCH_CHAR:
		case MATCH_RANGE:
		case MATCH_MASK:
		case MATCH_ANY:
		{
			// At the end of the subject there is no byte and the path goes no further.
			bool pass;
			if(test_byte(op, pc, pos, pass) && pass!=invert)
				add(next, pc+regex_op_length(op), work);
			return;
		}
		default:
			throw internal_error("invalid instruction in regex bytecode");
		}
	}
}

bool RegexMachine::set_group(unsigned char op, std::size_t pc, std::size_t pos)
{
	const unsigned g = read_u16(code, pc+1);
	if(g>=n_groups)
		throw internal_error("invalid group in regex bytecode");
	// A group's capture is settled by the first pass that completes it.
	if(work[2*g+1]==UNSET)
		work[2*g+(op==GROUP_END)] = pos;
	return g==0 && op==GROUP_END;
}

void RegexMachine::offer_match()
{
	if(!found || better(work, best))
		std::memcpy(best, work, stride*sizeof(std::size_t));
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

bool RegexMachine::covers(const std::size_t* a, const std::size_t* b, std::size_t pos) const
{
	// True when, for every way on from pos, the match a leads to is at least as good as b's.
	// Group 0 has begun and ends only with the match itself: the earlier start is better.
	if(a[0]!=b[0])
		return a[0]<b[0];
	for(std::size_t i=2; i<stride; i+=2)
	{
		const bool a_matched = (a[i+1]!=UNSET);
		const bool b_matched = (b[i+1]!=UNSET);
		if(a_matched && b_matched)
		{
			// Both are settled: the first difference decides for good.
			if(a[i]!=b[i] || a[i+1]!=b[i+1])
				return a[i]<b[i] || (a[i]==b[i] && a[i+1]>b[i+1]);
		}
		else if(!a_matched && !b_matched)
		{
			// If the group ends before it begins again, the earlier begin wins; otherwise they tie.
			if(a[i]>b[i])
				return false;
		}
		else
			// A settled group beats anything b's can become only if it begins before all of them.
			return a_matched && a[i]<b[i] && a[i]<pos;
	}
	return true;
}

RegexMachine::PcEntry& RegexMachine::find_pc(Step& step, std::size_t pc)
{
	if(code.size()<=DIRECT_PCS)
	{
		PcEntry& e = step.pcs[pc];
		if(e.stamp!=step.stamp)
			e = { static_cast<std::uint32_t>(pc+1), step.stamp, 0 };
		return e;
	}
	std::size_t mask = step.pcs.size()-1;
	std::size_t slot = (pc*0x9E3779B97F4A7C15ULL>>40)&mask;
	for(; step.pcs[slot].stamp==step.stamp; slot=(slot+1)&mask)
		if(step.pcs[slot].pc_plus_1==pc+1)
			return step.pcs[slot];

	if(2*(step.n_pcs+1)>step.pcs.size())
	{
		std::pmr::vector<PcEntry> old(2*step.pcs.size(), step.pcs.get_allocator());
		old.swap(step.pcs);
		mask = step.pcs.size()-1;
		for(const PcEntry& e: old)
			if(e.stamp==step.stamp)
			{
				std::size_t s = ((e.pc_plus_1-1)*0x9E3779B97F4A7C15ULL>>40)&mask;
				while(step.pcs[s].stamp==step.stamp)
					s = (s+1)&mask;
				step.pcs[s] = e;
			}
		return find_pc(step, pc);
	}
	++step.n_pcs;
	step.pcs[slot] = { static_cast<std::uint32_t>(pc+1), step.stamp, 0 };
	return step.pcs[slot];
}

void RegexMachine::add(Step& step, std::size_t pc, const std::size_t* record)
{
	// A path that runs off the end of the program ends without a match.
	if(pc>=code.size())
		return;
	PcEntry& entry = find_pc(step, pc);
	for(std::uint32_t i=entry.head; i; i=step.states[i-1].next_same_pc)
	{
		const State& other = step.states[i-1];
		if(covers(step.arena.data()+other.rec, record, step.pos))
			return;
	}
	// Drop what the new path covers, and unlink it from the chain.
	std::uint32_t previous = 0;
	for(std::uint32_t i=entry.head; i; )
	{
		State& other = step.states[i-1];
		const std::uint32_t following = other.next_same_pc;
		if(covers(record, step.arena.data()+other.rec, step.pos))
		{
			other.dropped = true;
			if(previous)
				step.states[previous-1].next_same_pc = following;
			else
				entry.head = following;
		}
		else
			previous = i;
		i = following;
	}
	const std::size_t rec = step.arena.size();
	step.states.push_back({ static_cast<std::uint32_t>(pc), entry.head, false, rec });
	step.arena.resize(rec+stride);
	std::memcpy(step.arena.data()+rec, record, stride*sizeof(std::size_t));
	entry.head = static_cast<std::uint32_t>(step.states.size());
}

} // namespace Internal
} // namespace Qor
