/*
 * Ties pattern text to a bytecode program and back to readable form. Construction runs the
 * compiler once and keeps its program string and group count; a search hands both to a fresh
 * machine, so matching changes nothing in the Regex itself. The listing walks the same string one
 * instruction at a time, with a helper turning opcodes and operands into text.
 */
#include "core/regex.h"
#include "core/detail/regex_code.h"
#include "core/detail/regex_compiler.h"
#include "core/detail/regex_machine.h"
#include "core/format.h"

namespace Qor {

namespace {

std::string error_text(const std::string& reason, const std::string& pattern, std::size_t offset)
{
	// Long patterns show a 60-byte window with the offending byte in column 40.
	const std::size_t start = (offset<=40 ? 0 : offset-40);
	std::string text = reason+"\n"+pattern.substr(start, 60)+"\n";
	// At offset 50 the window starts at 10, so 40 spaces put the caret under byte 50; at offset 5
	// it starts at 0 and 5 spaces do.
	text.append(offset-start, ' ');
	text += '^';
	return text;
}

std::string instruction_text(const std::string& code, std::size_t pos)
{
	using namespace Internal;
	const unsigned char op = code[pos];
	switch(op)
	{
	case JUMP:
	case ND_JUMP:
	{
		// Jump offsets are signed and count from the end of the three-byte instruction: at
		// position 10 an offset of -5 leads to 8.
		const int offset = read_i16(code, pos+1);
		return format(op==JUMP ? "JUMP %+d (%d)" : "ND_JUMP %+d (%d)", offset, static_cast<long long>(pos+3)+offset);
	}
	case GROUP_BEGIN: return format("GROUP_BEGIN %d", read_u16(code, pos+1));
	case GROUP_END: return format("GROUP_END %d", read_u16(code, pos+1));
	case NEGATE: return "NEGATE";
	case MATCH_BEGIN: return "MATCH_BEGIN";
	case MATCH_END: return "MATCH_END";
	case MATCH_CHAR:
	{
		const unsigned char c = code[pos+1];
		if(c>=32 && c<=126)
			return format("MATCH_CHAR '%c'", static_cast<char>(c));
		return format("MATCH_CHAR %d", static_cast<unsigned>(c));
	}
	case MATCH_RANGE:
		return format("MATCH_RANGE %d-%d", static_cast<unsigned char>(code[pos+1]), static_cast<unsigned char>(code[pos+2]));
	case MATCH_MASK:
	{
		std::string text = "MATCH_MASK";
		for(std::size_t i=1; i<=32; ++i)
			text += format(" %02X", static_cast<unsigned char>(code[pos+i]));
		return text;
	}
	case MATCH_ANY: return "MATCH_ANY";
	default: return format("UNKNOWN %d", static_cast<unsigned>(op));
	}
}

} // namespace

bad_regex::bad_regex(const std::string& reason, const std::string& pattern, std::size_t offset):
	std::logic_error(error_text(reason, pattern, offset))
{ }

Regex::Regex(const std::string& pattern)
{
	Internal::RegexCompiler compiler(pattern);
	code = compiler.compile();
	n_groups = compiler.get_n_groups();
}

RegMatch Regex::match(const std::string& subject) const
{
	if(subject.empty())
		return RegMatch();
	return Internal::RegexMachine(code, n_groups, subject).run();
}

std::string Regex::dump() const
{
	std::string result;
	for(std::size_t pos=0; pos<code.size(); )
	{
		std::size_t length = Internal::regex_op_length(code[pos]);
		std::string text;
		// A zero length, or an instruction running past the end, is listed as a single byte, which
		// keeps the reads in bounds and the loop moving.
		if(length==0 || pos+length>code.size())
		{
			length = 1;
			text = format("UNKNOWN %d", static_cast<unsigned char>(code[pos]));
		}
		else
			text = instruction_text(code, pos);

		std::string bytes;
		for(std::size_t i=0; i<length; ++i)
			bytes += format(" %02X", static_cast<unsigned char>(code[pos+i]));
		result += format("%3d:%-9s  ", pos, bytes);
		// A byte takes three characters, so three fill the nine-wide column; longer instructions
		// put their text on a new line, indented by 3+1+9+2 = 15.
		if(bytes.size()>9)
			result += "\n"+std::string(15, ' ');
		result += text;
		result += '\n';
		pos += length;
	}
	return result;
}

} // namespace Qor
