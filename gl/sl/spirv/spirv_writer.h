#ifndef QOR_GL_SL_SPIRV_SPIRV_WRITER_H
#define QOR_GL_SL_SPIRV_SPIRV_WRITER_H

#include <cstdint>
#include <string>
#include "gl/sl/spirv/spirv_content.h"

namespace Qor {
namespace GL {
namespace SL {

/** Writes instructions into the streams of a SpirVContent and keeps track
of the instruction being written and of the open block of the function being
generated.  Misuse is a fault of the generator and throws logic errors. */
class SpirVWriter
{
public:
	using Stream = SpirVContent::Stream;

private:
	SpirVContent& content;
	Stream* op_stream = nullptr;
	std::uint32_t op_start = 0;
	/** Label of the open block; 0 when none. */
	std::uint32_t open_block = 0;

public:
	explicit SpirVWriter(SpirVContent&);

	/** A word count of 0 is filled in by end_op. */
	void begin_op(Stream&, std::uint16_t opcode, std::uint32_t word_count = 0);
	void end_op(std::uint16_t opcode);
	void write(std::uint32_t);
	void write_float(float);
	/** NUL-terminated and padded to whole words. */
	void write_string(const std::string&);
	void write_op(Stream&, std::uint16_t opcode);
	void write_op(Stream&, std::uint16_t opcode, std::uint32_t);
	void write_op(Stream&, std::uint16_t opcode, std::uint32_t, std::uint32_t);
	void write_op(Stream&, std::uint16_t opcode, std::uint32_t, std::uint32_t, std::uint32_t);
	void write_op_name(std::uint32_t id, const std::string&);
	void write_op_member_name(std::uint32_t id, std::uint32_t member, const std::string&);
	void write_op_decorate(std::uint32_t id, std::uint32_t decoration);
	void write_op_decorate(std::uint32_t id, std::uint32_t decoration, std::uint32_t value);
	void write_op_member_decorate(std::uint32_t id, std::uint32_t member, std::uint32_t decoration);
	void write_op_member_decorate(std::uint32_t id, std::uint32_t member, std::uint32_t decoration, std::uint32_t value);

	/** Writes the first label of a function after its parameters. */
	void begin_function(std::uint32_t label);
	/** Branches from the open block, if any, to the new one. */
	void begin_block(std::uint32_t label);
	/** Moves the function's variables and body behind its first label. */
	void end_function();
	bool has_open_block() const { return open_block; }
	std::uint32_t get_open_block() const { return open_block; }

	static void append(Stream& target, const Stream& source);
	/** Writes the header and joins the sections into the code stream. */
	void finalize(std::uint16_t tool_id, std::uint32_t id_bound);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
