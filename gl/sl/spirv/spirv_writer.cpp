/*
 * Assembles SPIR-V instructions word by word in separate section streams and joins these into one
 * module. begin_op opens an instruction, the write calls add its operands and end_op closes it and
 * settles its length; no second one can be opened in between. A function goes from begin_function
 * through its blocks to end_function, and open_block decides whether body instructions are
 * accepted. finalize belongs last, as it copies the sections as they stand.
 */
#include <cstring>
#include <stdexcept>
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_writer.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace SpirV;

SpirVWriter::SpirVWriter(SpirVContent& c):
	content(c)
{ }

void SpirVWriter::begin_op(Stream& stream, std::uint16_t opcode, std::uint32_t word_count)
{
	if(op_stream)
		throw std::logic_error("begin_op without end_op");
	if(&stream==&content.function_body && !open_block)
		throw std::logic_error("no open block in function");

	// The start is kept as an index because pushing words may move the stream's storage. The first
	// word holds the length in its upper half and the opcode in its lower half.
	op_stream = &stream;
	op_start = stream.size();
	stream.push_back(opcode | word_count<<16);

	// A terminator closes the block as soon as it begins. This comes after the check above, so the
	// terminator itself is accepted, while the next body instruction throws until begin_block
	// supplies a label.
	switch(opcode)
	{
	case OpBranch:
	case OpBranchConditional:
	case OpKill:
	case OpReturn:
	case OpReturnValue:
	case OpUnreachable:
		open_block = 0;
		break;
	default:;
	}
}

void SpirVWriter::end_op(std::uint16_t opcode)
{
	if(!op_stream)
		throw std::logic_error("end_op without begin_op");
	std::uint32_t& first = (*op_stream)[op_start];
	if((first&0xFFFF)!=opcode)
		throw std::logic_error("opcode mismatch");
	std::uint32_t n = op_stream->size()-op_start;
	// A length of 0 is replaced by the counted one: OpName with the text main has an opcode word,
	// an id and two string words, giving 4. A length stated in advance must match exactly.
	if(!(first>>16))
		first |= n<<16;
	else if((first>>16)!=n)
		throw std::logic_error("incorred number of words written");
	op_stream = nullptr;
	op_start = 0;
}

void SpirVWriter::write(std::uint32_t word)
{
	if(!op_stream)
		throw std::logic_error("write without begin_op");
	op_stream->push_back(word);
}

void SpirVWriter::write_float(float value)
{
	std::uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	write(bits);
}

void SpirVWriter::write_string(const std::string& text)
{
	if(!op_stream)
		throw std::logic_error("write without begin_op");
	// The loop includes i equal to the size, so there is room for the terminator even when the
	// length is a multiple of four: abc takes one word, 0x00636261, but main takes two, the second
	// being zero.
	for(std::size_t i=0; i<=text.size(); i+=4)
	{
		std::uint32_t word = 0;
		for(std::size_t j=0; j<4 && i+j<text.size(); ++j)
			word |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i+j]))<<(j*8);
		op_stream->push_back(word);
	}
}

void SpirVWriter::write_op(Stream& stream, std::uint16_t opcode)
{
	begin_op(stream, opcode, 1);
	end_op(opcode);
}

void SpirVWriter::write_op(Stream& stream, std::uint16_t opcode, std::uint32_t a)
{
	begin_op(stream, opcode, 2);
	write(a);
	end_op(opcode);
}

void SpirVWriter::write_op(Stream& stream, std::uint16_t opcode, std::uint32_t a, std::uint32_t b)
{
	begin_op(stream, opcode, 3);
	write(a);
	write(b);
	end_op(opcode);
}

void SpirVWriter::write_op(Stream& stream, std::uint16_t opcode, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
	begin_op(stream, opcode, 4);
	write(a);
	write(b);
	write(c);
	end_op(opcode);
}

void SpirVWriter::write_op_name(std::uint32_t id, const std::string& name)
{
	begin_op(content.names, OpName);
	write(id);
	write_string(name);
	end_op(OpName);
}

void SpirVWriter::write_op_member_name(std::uint32_t id, std::uint32_t member, const std::string& name)
{
	begin_op(content.names, OpMemberName);
	write(id);
	write(member);
	write_string(name);
	end_op(OpMemberName);
}

void SpirVWriter::write_op_decorate(std::uint32_t id, std::uint32_t decoration)
{
	write_op(content.decorations, OpDecorate, id, decoration);
}

void SpirVWriter::write_op_decorate(std::uint32_t id, std::uint32_t decoration, std::uint32_t value)
{
	write_op(content.decorations, OpDecorate, id, decoration, value);
}

void SpirVWriter::write_op_member_decorate(std::uint32_t id, std::uint32_t member, std::uint32_t decoration)
{
	write_op(content.decorations, OpMemberDecorate, id, member, decoration);
}

void SpirVWriter::write_op_member_decorate(std::uint32_t id, std::uint32_t member, std::uint32_t decoration, std::uint32_t value)
{
	begin_op(content.decorations, OpMemberDecorate, 5);
	write(id);
	write(member);
	write(decoration);
	write(value);
	end_op(OpMemberDecorate);
}

// The first label goes directly to the functions stream while later code gathers in function_body.
// This lets end_function put the locals between them, where SPIR-V requires them.
void SpirVWriter::begin_function(std::uint32_t label)
{
	if(!content.function_body.empty() || open_block)
		throw internal_error("begin_function without end_function");
	open_block = label;
	write_op(content.functions, OpLabel, label);
}

void SpirVWriter::begin_block(std::uint32_t label)
{
	// Refused before anything is written, so the open block stays as it was.
	if(!label)
		throw std::logic_error("no open block in function");
	// Writing OpBranch clears open_block, so the new label has to be set before OpLabel is
	// written, or begin_op would reject it.
	if(open_block)
		write_op(content.function_body, OpBranch, label);
	open_block = label;
	write_op(content.function_body, OpLabel, label);
}

void SpirVWriter::end_function()
{
	if(content.function_body.empty())
		throw internal_error("end_function without begin_function");
	// The last block must have ended with a terminator. Even a function that does nothing has its
	// return in the body, which is why an empty body above means that none was begun.
	if(open_block)
		throw internal_error("end_function with open block");
	append(content.functions, content.locals);
	append(content.functions, content.function_body);
	write_op(content.functions, OpFunctionEnd);
	// Both buffers must be emptied, since begin_function refuses to start over a body that still
	// has words in it.
	content.locals.clear();
	content.function_body.clear();
}

void SpirVWriter::append(Stream& target, const Stream& source)
{
	target.insert(target.end(), source.begin(), source.end());
}

void SpirVWriter::finalize(std::uint16_t tool_id, std::uint32_t id_bound)
{
	Stream& code = content.code;
	// The 8 covers five header words and the three words of OpMemoryModel.
	std::size_t size = 8+content.capabilities.size()+content.extensions.size();
	for(const Stream* s: { &content.entry_points, &content.exec_modes, &content.names,
			&content.decorations, &content.globals, &content.functions })
		size += s->size();
	code.reserve(size);
	code.push_back(SpirV::MagicNumber);
	// SPIR-V version 1.5, with major and minor numbers in the two middle bytes.
	code.push_back(0x00010500);
	code.push_back(static_cast<std::uint32_t>(tool_id)<<16);
	code.push_back(id_bound);
	code.push_back(0);
	append(code, content.capabilities);
	append(code, content.extensions);
	begin_op(code, OpMemoryModel, 3);
	write(AddressingModelLogical);
	write(MemoryModelGLSL450);
	end_op(OpMemoryModel);
	// SPIR-V prescribes this order of sections; types and constants, for instance, must come
	// before the functions that use them.
	for(const Stream* s: { &content.entry_points, &content.exec_modes, &content.names,
			&content.decorations, &content.globals, &content.functions })
		append(code, *s);
}

} // namespace SL
} // namespace GL
} // namespace Qor
