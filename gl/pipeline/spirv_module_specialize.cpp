/*
 * Rewrites a module's SPIR-V for given specialisation values, cutting blocks that cannot run and
 * the variables only they use. The constructor notes the values and folds boolean constants,
 * mark_reachable follows the block records to find what stays live, and rewrite then copies the
 * code one instruction at a time, dropping or replacing some. All decisions go through the flags
 * per id, so these must be complete before copying starts. specialize reflects the new code
 * afresh, which gives the result records of its own.
 */
#include <algorithm>
#include <unordered_map>
#include "gl/pipeline/detail/spirv_reading.h"
#include "gl/pipeline/spirv_module.h"

using namespace std;

namespace Qor {
namespace GL {

using namespace SpirVReading;

namespace {

enum: uint8_t
{
	// FOLDED marks a boolean constant with a given value, and FOLDED_TRUE holds that value, so it
	// means something only together with FOLDED.
	DEAD = 1,
	FOLDED = 2,
	FOLDED_TRUE = 4
};

/** Flags per id, kept only for the ids that the records name: a table
indexed by id would be sized by the highest one, which a forged module can
set near 2^32 while staying below its bound. */
class IdFlags
{
private:
	unordered_map<uint32_t, uint8_t> flags;

public:
	uint8_t get(uint32_t id) const
	{
		auto i = flags.find(id);
		return (i!=flags.end() ? i->second : 0);
	}
	// An id without an entry counts as live, so types, functions and anything else the records do
	// not name are kept.
	bool is_live(uint32_t id) const { return !(get(id)&DEAD); }
	void set_live(uint32_t id, bool live)
	{
		uint8_t& f = flags[id];
		f = (live ? f&~DEAD : f|DEAD);
	}
	void fold(uint32_t id, bool value) { flags[id] |= FOLDED|(value ? FOLDED_TRUE : 0); }
};

bool is_terminator(unsigned opcode)
{
	// These opcodes are numbered consecutively, so the range takes in branches, switches, kills
	// and returns.
	return opcode>=OpBranch && opcode<=OpUnreachable;
}

class Specializer
{
private:
	const SpirVModule& module;
	IdFlags flags;
	map<int32_t, int> values;
	vector<uint32_t> out;

public:
	Specializer(const SpirVModule&, const map<string, int>&);

	vector<uint32_t> run();

private:
	void mark_reachable();
	bool condition_holds(const SpirVModule::Block&) const;
	size_t rewrite(const vector<uint32_t>&, size_t);
	void rewrite_entry_point(const uint32_t*, unsigned);
	void rewrite_phi(const uint32_t*, unsigned);
	void copy(const uint32_t* words, unsigned count) { out.insert(out.end(), words, words+count); }
};

Specializer::Specializer(const SpirVModule& m, const map<string, int>& spec_values):
	module(m)
{
	for(const SpirVModule::Constant& c: module.get_spec_constants())
	{
		auto i = spec_values.find(c.name);
		if(i==spec_values.end())
			continue;
		// Values of every type are kept for testing block conditions, but only booleans are folded
		// below; other constants stay specialisable in the output.
		values[c.constant_id] = i->second;
		if(c.type==BOOL)
			flags.fold(c.id, i->second!=0);
	}
}

vector<uint32_t> Specializer::run()
{
	// Everything starts dead and is revived when found in use. Entry points are revived later,
	// while their own instruction is rewritten.
	for(const SpirVModule::EntryPoint& e: module.get_entry_points())
		flags.set_live(e.id, false);
	for(const SpirVModule::Variable& v: module.get_variables())
		flags.set_live(v.id, false);
	for(const SpirVModule::Block& b: module.get_blocks())
		flags.set_live(b.id, false);
	mark_reachable();

	const vector<uint32_t>& code = module.get_code();
	out.reserve(code.size());
	// The header is taken over whole, id bound included, because the surviving ids are not
	// renumbered.
	out.insert(out.end(), code.begin(), code.begin()+HEADER_SIZE);
	for(size_t i=HEADER_SIZE; i<code.size(); )
		i = rewrite(code, i);
	return move(out);
}

// A constant without a given value counts with its default from the module. A block on the false
// side has negate_condition set, so with value 0 the test is false!=true and the block runs.
bool Specializer::condition_holds(const SpirVModule::Block& block) const
{
	if(!block.condition)
		return true;
	auto i = values.find(block.condition->constant_id);
	const int value = (i!=values.end() ? i->second : block.condition->i_value);
	return (value!=0)!=block.negate_condition;
}

void Specializer::mark_reachable()
{
	const vector<SpirVModule::Block>& blocks = module.get_blocks();
	const SpirVModule::Block* base = blocks.data();
	// Blocks that no recorded branch leads to start the search. The first block of each function
	// is one, so a function called only from a removed block stays.
	vector<char> root(blocks.size(), 1);
	for(const SpirVModule::Block& b: blocks)
		for(const SpirVModule::Block* s: b.successors)
			root[s-base] = 0;

	vector<char> visited(blocks.size(), 0);
	vector<const SpirVModule::Block*> stack;
	for(size_t i=0; i<blocks.size(); ++i)
	{
		if(!root[i] || visited[i])
			continue;
		visited[i] = 1;
		stack.push_back(&blocks[i]);
		while(!stack.empty())
		{
			const SpirVModule::Block* b = stack.back();
			stack.pop_back();
			for(const SpirVModule::Block* s: b->successors)
				if(!visited[s-base] && condition_holds(*s))
				{
					visited[s-base] = 1;
					stack.push_back(s);
				}
		}
	}

	for(size_t i=0; i<blocks.size(); ++i)
		if(visited[i])
		{
			flags.set_live(blocks[i].id, true);
			for(const SpirVModule::Variable* v: blocks[i].accessed_variables)
				flags.set_live(v->id, true);
		}
}

// Handles the instruction at i and returns the index of the next one to read, which may lie
// several instructions further on. Lengths need no check here, since reflection refused zero or
// overlong ones.
size_t Specializer::rewrite(const vector<uint32_t>& code, size_t i)
{
	const uint32_t* words = &code[i];
	const unsigned count = get_word_count(words[0]);
	const unsigned opcode = get_opcode(words[0]);
	const size_t next = i+count;

	if(opcode==OpLabel && count>=2 && !flags.is_live(words[1]))
	{
		// The whole block goes, up to and including its terminator.
		size_t j = next;
		while(j<code.size())
		{
			const unsigned op = get_opcode(code[j]);
			j += get_word_count(code[j]);
			if(is_terminator(op))
				break;
		}
		return j;
	}

	switch(opcode)
	{
	case OpName:
	case OpVariable:
	{
		// The id is operand 1 of a name but operand 2 of a variable, where the result type comes
		// first.
		const unsigned target = (opcode==OpName ? 1 : 2);
		if(count<=target || flags.is_live(words[target]))
			copy(words, count);
		return next;
	}
	case OpEntryPoint:
		rewrite_entry_point(words, count);
		return next;
	case OpExecutionMode:
		if(count<2 || flags.is_live(words[1]))
			copy(words, count);
		return next;
	case OpSpecConstantTrue:
	case OpSpecConstantFalse:
		if(count>=3 && (flags.get(words[2])&FOLDED))
		{
			const bool value = flags.get(words[2])&FOLDED_TRUE;
			out.push_back(make_instruction(value ? OpConstantTrue : OpConstantFalse, 3));
			out.push_back(words[1]);
			out.push_back(words[2]);
		}
		else
			copy(words, count);
		return next;
	case OpDecorate:
		// Decorations go with their dead target. A folded constant also loses its SpecId, which a
		// plain constant may not carry.
		if(count>=3 && (!flags.is_live(words[1]) || (words[2]==DecorationSpecId && (flags.get(words[1])&FOLDED))))
			return next;
		copy(words, count);
		return next;
	case OpPhi:
		rewrite_phi(words, count);
		return next;
	case OpSelectionMerge:
		// With one target dead, the merge and the conditional branch are replaced together by a
		// plain branch to the other, because a selection merge may only stand before a conditional
		// branch or a switch.
		if(next<code.size() && get_opcode(code[next])==OpBranchConditional && get_word_count(code[next])>=4)
		{
			const uint32_t* branch = &code[next];
			if(code.size()-next>=4 && (!flags.is_live(branch[2]) || !flags.is_live(branch[3])))
			{
				out.push_back(make_instruction(OpBranch, 2));
				out.push_back(flags.is_live(branch[2]) ? branch[2] : branch[3]);
				return next+get_word_count(branch[0]);
			}
		}
		copy(words, count);
		return next;
	default:
		copy(words, count);
		return next;
	}
}

void Specializer::rewrite_entry_point(const uint32_t* words, unsigned count)
{
	if(count<4)
	{
		copy(words, count);
		return;
	}
	// The name ends in the first word with a NUL byte; reflection made sure there is one.
	unsigned i = 3;
	for(; i<count; ++i)
		if(!(words[i]&0xFF) || !(words[i]&0xFF00) || !(words[i]&0xFF0000) || !(words[i]&0xFF000000))
			break;
	// Remembers where the instruction starts, since its length is known only after the dead
	// interface variables are left out.
	const size_t start = out.size();
	copy(words, min(i+1, count));
	bool any_live = false;
	for(++i; i<count; ++i)
		if(flags.is_live(words[i]))
		{
			out.push_back(words[i]);
			any_live = true;
		}
	if(!any_live)
	{
		out.resize(start);
		return;
	}
	out[start] = make_instruction(OpEntryPoint, out.size()-start);
	// Execution modes and names come after the entry points in a module, so this keeps them when
	// the copying reaches them.
	flags.set_live(words[2], true);
}

// Operands from word 3 on are pairs of a value and the block it comes from. If an if body is cut,
// only the header remains as a source and the phi becomes a copy of its value under the same
// result id. Phis of one block name the same sources, so they turn into copies together.
void Specializer::rewrite_phi(const uint32_t* words, unsigned count)
{
	if(count>=4)
	{
		unsigned n_live = 0;
		uint32_t value = 0;
		for(unsigned i=3; i+1<count; i+=2)
			if(flags.is_live(words[i+1]))
			{
				++n_live;
				value = words[i];
			}
		if(n_live==1)
		{
			out.push_back(make_instruction(OpCopyObject, 4));
			out.push_back(words[1]);
			out.push_back(words[2]);
			out.push_back(value);
			return;
		}
	}
	copy(words, count);
}

} // namespace

unique_ptr<SpirVModule> SpirVModule::specialize(const map<string, int>& spec_values) const
{
	Specializer specializer(*this, spec_values);
	unique_ptr<SpirVModule> result(new SpirVModule);
	result->code = specializer.run();
	// Rebuilds all records from the new code, so none of them points into this module. Like
	// loading, this can throw invalid_module.
	result->reflect();
	return result;
}

} // namespace GL
} // namespace Qor
