#ifndef QOR_CORE_DETAIL_REGEX_CODE_H
#define QOR_CORE_DETAIL_REGEX_CODE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor {
namespace Internal {

/// Instruction codes of compiled regex programs; operands are little-endian.
enum RegexOp: unsigned char
{
	JUMP = 1,          // int16 offset from the next instruction
	ND_JUMP = 2,       // int16 offset; forks a thread to the target
	GROUP_BEGIN = 3,   // uint16 group
	GROUP_END = 4,     // uint16 group
	NEGATE = 5,
	MATCH_BEGIN = 6,
	MATCH_END = 7,
	MATCH_CHAR = 8,    // byte
	MATCH_RANGE = 9,   // bytes lo, hi
	MATCH_MASK = 10,   // 32-byte bit set
	MATCH_ANY = 11
};

/// Length in bytes of the instruction with code op, or 0 for a code that is no instruction.
inline std::size_t regex_op_length(unsigned char op)
{
	switch(op)
	{
	case JUMP: case ND_JUMP: case GROUP_BEGIN: case GROUP_END: case MATCH_RANGE: return 3;
	case NEGATE: case MATCH_BEGIN: case MATCH_END: case MATCH_ANY: return 1;
	case MATCH_CHAR: return 2;
	case MATCH_MASK: return 33;
	default: return 0;
	}
}

inline unsigned read_u16(const std::string& code, std::size_t pos)
{
	return static_cast<unsigned char>(code[pos]) | static_cast<unsigned char>(code[pos+1])<<8;
}

inline int read_i16(const std::string& code, std::size_t pos)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(read_u16(code, pos)));
}

} // namespace Internal
} // namespace Qor

#endif
