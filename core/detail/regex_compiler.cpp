/*
 * Compiles a pattern into bytecode by recursive descent. Each extent (the whole pattern, the
 * inside of a group or one branch) is first prescanned for its end and any top-level '|', then
 * compiled branch by branch or atom by atom. Jumps are relative to the next instruction, so
 * finished code can be copied and joined without patching. Positions passed by reference move past
 * what was consumed, while last_group and depth carry over between recursive calls.
 */
#include "core/detail/regex_compiler.h"
#include <cstdint>
#include "core/detail/regex_code.h"
#include "core/regex.h"

namespace Qor {
namespace Internal {

namespace {

// What the 16-bit operands can hold; a count of UNBOUNDED as a maximum means no maximum.
const unsigned UNBOUNDED = 65535;
const unsigned MAX_GROUP = 65535;
const long long MAX_JUMP = 32767;
// Bounded repetition copies code; nesting it could otherwise ask for gigabytes.
const unsigned long long MAX_CODE = 1<<24;
// Each nested group is a level of recursion in the compiler.
const unsigned MAX_DEPTH = 1000;

void emit(std::string& out, RegexOp op)
{
	out += static_cast<char>(op);
}

void emit(std::string& out, RegexOp op, unsigned operand)
{
	out += static_cast<char>(op);
	out += static_cast<char>(operand&0xFF);
	out += static_cast<char>((operand>>8)&0xFF);
}

void emit_jump(std::string& out, RegexOp op, long long offset)
{
	// Keeps the low 16 bits of the two's complement: -5 becomes 0xFFFB, which read_i16 turns back
	// into -5.
	emit(out, op, static_cast<unsigned>(offset)&0xFFFF);
}

bool is_digit(char c)
{
	return c>='0' && c<='9';
}

} // namespace

void RegexCompiler::fail(const char* reason, std::size_t offset) const
{
	throw bad_regex(reason, pattern, offset);
}

std::string RegexCompiler::compile()
{
	// Group numbering is not reset, so an object serves one compilation.
	std::size_t pos = 0;
	return compile_extent(pos, true, false);
}

std::size_t RegexCompiler::skip_class(std::size_t pos) const
{
	const std::size_t n = pattern.size();
	++pos;
	if(pos<n && pattern[pos]=='^')
		++pos;
	if(pos>=n)
		return n;
	// Searching from pos+1 lets ']' stand as the first member. parse_class does the same, and the
	// two must agree on where a class ends.
	std::size_t close = pattern.find(']', pos+1);
	return close==std::string::npos ? n : close+1;
}

// Finds the extent's end: its own ')' when nested, the next top-level '|' in branch mode,
// otherwise the pattern's end. The stack holds inner '(' still unclosed, so a '|' counts only
// while it is empty. The first call covers the whole pattern, so recursive calls meet balanced
// parentheses.
RegexCompiler::Extent RegexCompiler::prescan(std::size_t pos, bool branch_mode, bool nested) const
{
	const std::size_t n = pattern.size();
	std::vector<std::size_t> open;
	bool alternation = false;
	while(pos<n)
	{
		const char c = pattern[pos];
		if(c=='\\')
		{
			pos += 2;
			continue;
		}
		if(c=='[')
		{
			pos = skip_class(pos);
			continue;
		}
		if(c=='(')
			open.push_back(pos);
		else if(c==')')
		{
			if(!open.empty())
				open.pop_back();
			else if(nested)
				return { pos, alternation };
			else
				fail("unmatched ')'", pos);
		}
		else if(c=='|' && open.empty())
		{
			if(branch_mode)
				return { pos, false };
			alternation = true;
		}
		++pos;
	}
	if(!open.empty())
		fail("unmatched '('", open.back());
	return { n, alternation };
}

std::string RegexCompiler::compile_extent(std::size_t& pos, bool group_mode, bool nested)
{
	const std::size_t start = pos;
	const Extent extent = prescan(pos, !group_mode, nested);
	// Taken before any atom is parsed, because inner groups advance last_group.
	const unsigned group = last_group;
	std::string out;
	if(group_mode)
		emit(out, GROUP_BEGIN, group);

	if(extent.alternation)
	{
		std::vector<std::string> branches;
		while(true)
		{
			// An empty branch, as in "a|", yields empty code.
			branches.push_back(compile_extent(pos, false, nested));
			if(pos>=extent.end)
				break;
			++pos;
		}
		out += compile_alternation(branches, nested ? start-1 : start);
	}
	else
	{
		while(pos<extent.end)
		{
			std::string atom = parse_atom(pos);
			const std::size_t op_pos = pos;
			unsigned min = 1;
			unsigned max = 1;
			if(pos<extent.end)
				parse_repetition(pos, min, max);
			append_repeated(out, atom, min, max, op_pos);
		}
	}

	if(group_mode)
		emit(out, GROUP_END, group);
	pos = extent.end;
	return out;
}

// Lays out forks to all branches but the first, then the branches, each but the last followed by a
// jump to the end. "a|b" takes 10 bytes: a fork of +5 to offset 8, 'a' at 3, a jump of +2 at 5,
// 'b' at 8.
std::string RegexCompiler::compile_alternation(const std::vector<std::string>& branches, std::size_t error_pos) const
{
	const std::size_t k = branches.size();
	// Offsets of each branch from the start of the construct, and the construct's length.
	std::vector<unsigned long long> starts(k);
	unsigned long long length = 3*(k-1);
	for(std::size_t i=0; i<k; ++i)
	{
		starts[i] = length;
		length += branches[i].size()+(i+1<k ? 3 : 0);
	}
	if(length>MAX_CODE)
		fail("pattern too large", error_pos);

	std::string out;
	for(std::size_t i=1; i<k; ++i)
	{
		const long long offset = starts[i]-3*i;
		if(offset>MAX_JUMP)
			fail("pattern too large", error_pos);
		emit_jump(out, ND_JUMP, offset);
	}
	for(std::size_t i=0; i<k; ++i)
	{
		out += branches[i];
		if(i+1<k)
		{
			const long long offset = length-(out.size()+3);
			if(offset>MAX_JUMP)
				fail("pattern too large", error_pos);
			emit_jump(out, JUMP, offset);
		}
	}
	return out;
}

std::string RegexCompiler::parse_atom(std::size_t& pos)
{
	std::string out;
	const char c = pattern[pos];
	switch(c)
	{
	case '(':
		if(last_group>=MAX_GROUP)
			fail("too many groups", pos);
		if(depth>=MAX_DEPTH)
			fail("groups nested too deeply", pos);
		++last_group;
		++pos;
		++depth;
		out = compile_extent(pos, true, true);
		--depth;
		++pos;
		return out;
	case '[':
		return parse_class(pos);
	case '\\':
		if(pos+1>=pattern.size())
			fail("stray backslash", pos);
		out += static_cast<char>(MATCH_CHAR);
		out += pattern[pos+1];
		pos += 2;
		return out;
	case '.':
		emit(out, MATCH_ANY);
		break;
	case '^':
		emit(out, MATCH_BEGIN);
		break;
	case '$':
		emit(out, MATCH_END);
		break;
	// An atom takes one repetition operator, so the second '*' of "a**" ends up here, as does a
	// leading one.
	case '*': case '+': case '?': case '{': case '}':
		fail("invalid atom", pos);
	default:
		out += static_cast<char>(MATCH_CHAR);
		out += c;
		break;
	}
	++pos;
	return out;
}

// Picks the shortest form: one byte for "[a]", MATCH_RANGE for a lone range such as "[a-z]", a bit
// set for the rest. A backslash is an ordinary member here.
std::string RegexCompiler::parse_class(std::size_t& pos) const
{
	const std::size_t open = pos;
	std::size_t first = pos+1;
	const bool negate = first<pattern.size() && pattern[first]=='^';
	if(negate)
		++first;
	if(first>=pattern.size())
		fail("unmatched '['", open);
	const std::size_t close = pattern.find(']', first+1);
	if(close==std::string::npos)
		fail("unmatched '['", open);
	pos = close+1;

	enum Kind { NONE, SINGLE, RANGE, SET };
	Kind kind = NONE;
	unsigned char set[32] = { };
	unsigned last = 0;
	unsigned high = 0;
	std::string out;
	if(negate)
		emit(out, NEGATE);
	for(std::size_t i=first; i<close; )
	{
		const unsigned b = static_cast<unsigned char>(pattern[i]);
		// As first or last member '-' is literal; elsewhere it makes a range from the last single
		// member.
		if(b=='-' && i>first && i+1<close)
		{
			high = static_cast<unsigned char>(pattern[i+1]);
			for(unsigned v=last; v<=high; ++v)
				set[v>>3] |= 1<<(v&7);
			if(kind!=SET)
				kind = RANGE;
			i += 2;
			continue;
		}
		set[b>>3] |= 1<<(b&7);
		if(kind==NONE && close-first==1)
		{
			out += static_cast<char>(MATCH_CHAR);
			out += static_cast<char>(b);
			return out;
		}
		kind = (kind==NONE ? SINGLE : SET);
		last = b;
		++i;
	}
	if(kind==RANGE)
	{
		out += static_cast<char>(MATCH_RANGE);
		out += static_cast<char>(last);
		out += static_cast<char>(high);
	}
	else
	{
		out += static_cast<char>(MATCH_MASK);
		out.append(reinterpret_cast<const char*>(set), sizeof(set));
	}
	return out;
}

void RegexCompiler::parse_repetition(std::size_t& pos, unsigned& min, unsigned& max) const
{
	switch(pattern[pos])
	{
	case '*': min = 0; max = UNBOUNDED; break;
	case '+': min = 1; max = UNBOUNDED; break;
	case '?': min = 0; max = 1; break;
	case '{': parse_bound(pos, min, max); return;
	default: return;
	}
	++pos;
}

// Accepts {m}, {m,} and {m,n}; a missing first number reads as 0, so {,3} allows 0 to 3.
void RegexCompiler::parse_bound(std::size_t& pos, unsigned& min, unsigned& max) const
{
	const std::size_t brace = pos;
	const std::size_t n = pattern.size();
	std::size_t p = pos+1;
	auto number = [&]() {
		unsigned value = 0;
		for(; p<n && is_digit(pattern[p]); ++p)
		{
			value = value*10+(pattern[p]-'0');
			// Checked after each digit, so value cannot overflow.
			if(value>UNBOUNDED)
				fail("bound too large", brace);
		}
		return value;
	};

	const unsigned low = number();
	if(p<n && pattern[p]=='}')
	{
		min = max = low;
		pos = p+1;
		return;
	}
	if(p<n && pattern[p]==',')
	{
		++p;
		const bool has_high = p<n && is_digit(pattern[p]);
		const unsigned high = number();
		if(p<n && pattern[p]=='}' && (!has_high || high>=low))
		{
			min = low;
			max = has_high ? high : UNBOUNDED;
			pos = p+1;
			return;
		}
	}
	fail("invalid bound", brace);
}

// Writes min copies, then the open part. With no maximum, a fork leads back to the last copy: "a*"
// is a fork of +5 past the end, 'a', and a fork of -5. Otherwise each optional copy follows a fork
// to the end: those in "a{1,3}" skip +7 and +2. Copies of a group share its number.
void RegexCompiler::append_repeated(std::string& out, const std::string& atom, unsigned min, unsigned max, std::size_t op_pos) const
{
	const unsigned long long len = atom.size();
	const unsigned long long optional = (max==UNBOUNDED ? 0 : max-min);
	if(out.size()+min*len+optional*(len+3)+6>MAX_CODE)
		fail("pattern too large", op_pos);
	if(max==UNBOUNDED || optional>0)
	{
		// The first optional copy's fork is the longest, as it skips all the others too.
		const unsigned long long farthest = (max==UNBOUNDED ? len+3 : optional*(len+3)-3);
		if(farthest>MAX_JUMP)
			fail("pattern too large", op_pos);
	}

	if(max==UNBOUNDED && min==0)
		emit_jump(out, ND_JUMP, len+3);
	for(unsigned i=0; i<min; ++i)
		out += atom;
	if(max==UNBOUNDED)
	{
		// With min at 0 nothing has been copied yet, and the backward fork needs a copy to return
		// to.
		if(min==0)
			out += atom;
		emit_jump(out, ND_JUMP, -static_cast<long long>(len+3));
		return;
	}
	for(unsigned long long k=0; k<optional; ++k)
	{
		emit_jump(out, ND_JUMP, (optional-k)*(len+3)-3);
		out += atom;
	}
}

} // namespace Internal
} // namespace Qor
