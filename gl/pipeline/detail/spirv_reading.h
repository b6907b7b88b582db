/*
 * Takes apart and builds the leading word of a SPIR-V instruction: word count in the high 16 bits,
 * opcode in the low 16.
 */
#ifndef QOR_GL_PIPELINE_DETAIL_SPIRV_READING_H
#define QOR_GL_PIPELINE_DETAIL_SPIRV_READING_H

#include <cstdint>
#include "gl/sl/spirv/spirv_constants.h"

namespace Qor {
namespace GL {
namespace SpirVReading {

using namespace SL::SpirV;

// The SPIR-V magic number as read in the opposite byte order.
const std::uint32_t SWAPPED_MAGIC = 0x03022307;
const unsigned HEADER_SIZE = 5;
const unsigned BOUND_WORD = 3;

inline unsigned get_opcode(std::uint32_t word) { return word&0xFFFF; }
inline unsigned get_word_count(std::uint32_t word) { return word>>16; }
// The opcode must fit 16 bits, or it spills into the count.
inline std::uint32_t make_instruction(unsigned opcode, unsigned word_count) { return (word_count<<16)|opcode; }

} // namespace SpirVReading
} // namespace GL
} // namespace Qor

#endif
