/*
 * Checks the SPIR-V writer word by word. A table of short call sequences is run, and either one
 * stream of the content or the thrown exception is compared with what the case expects. Two
 * further tests cover a refused label and the final assembly of the streams into one module.
 * Names, decorations, globals and function code are collected in separate streams; the locals and
 * body of a function are joined into the functions stream when the function ends.
 */
#include <functional>
#include <gtest/gtest.h>
#include "gl/sl/errors.h"
#include "gl/sl/spirv/spirv_constants.h"
#include "gl/sl/spirv/spirv_writer.h"

using namespace Qor::GL::SL;
using namespace Qor::GL::SL::SpirV;
using Words = std::vector<std::uint32_t>;

namespace {

// Builds the first word of an instruction, with the opcode in the low 16 bits and the word count
// in the high 16. The count includes this word itself: OpName has opcode 5, so op(OpName, 4) is
// 0x00040005 and three operand words follow.
std::uint32_t op(std::uint16_t opcode, std::uint32_t count)
{
	return opcode | count<<16;
}

// A call sequence and its expected outcome. Either error is null and stream and words are
// compared, or error is set and stream is null, so the stream must not be dereferenced before
// error has been looked at.
struct WriterCase
{
	const char* name;
	std::function<void(SpirVWriter&, SpirVContent&)> steps;
	/** Which stream to compare, and its words; empty when an error is expected. */
	Words SpirVContent::*stream;
	Words words;
	/** The expected exception text, or null. */
	const char* error;
	// Tells which handler must catch the exception: true for internal_error, false for another
	// logic_error. It has no effect on cases without an error.
	bool internal;
};

// Strings are packed with the first character in the lowest byte. "main" becomes 0x6E69616D and
// fills its word, so the terminating zero takes another one; "abc" leaves the top byte for it and
// stays at one word, 0x00636261.
const WriterCase writer_cases[] =
{
	{ "four-letter string gets a zero word",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.names, OpName); w.write(7); w.write_string("main"); w.end_op(OpName); },
		&SpirVContent::names, { op(OpName, 4), 7, 0x6E69616D, 0 }, nullptr, false },
	{ "three-letter string ends in its own word",
		[](SpirVWriter& w, SpirVContent&) { w.write_op_name(3, "abc"); },
		&SpirVContent::names, { op(OpName, 3), 3, 0x00636261 }, nullptr, false },
	{ "empty string is one zero word",
		[](SpirVWriter& w, SpirVContent&) { w.write_op_member_name(3, 1, ""); },
		&SpirVContent::names, { op(OpMemberName, 4), 3, 1, 0 }, nullptr, false },
	{ "count 0 is patched",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.globals, OpTypeInt); w.write(1); w.write(32); w.write(1); w.end_op(OpTypeInt); },
		&SpirVContent::globals, { op(OpTypeInt, 4), 1, 32, 1 }, nullptr, false },
	{ "decorations of three to five words",
		[](SpirVWriter& w, SpirVContent&) { w.write_op_decorate(4, DecorationBlock); w.write_op_decorate(4, DecorationBinding, 2);
			// A member decoration carries the member index after the type id, so it is one word
			// longer than the plain form: four words without a literal, five with one.
			w.write_op_member_decorate(4, 1, DecorationColMajor); w.write_op_member_decorate(4, 0, DecorationOffset, 16); },
		&SpirVContent::decorations, { op(OpDecorate, 3), 4, DecorationBlock, op(OpDecorate, 4), 4, DecorationBinding, 2,
			op(OpMemberDecorate, 4), 4, 1, DecorationColMajor, op(OpMemberDecorate, 5), 4, 0, DecorationOffset, 16 }, nullptr, false },
	{ "float operand keeps its bits",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.globals, OpConstant, 4); w.write(2); w.write(3); w.write_float(1.0f); w.end_op(OpConstant); },
		&SpirVContent::globals, { op(OpConstant, 4), 2, 3, 0x3F800000 }, nullptr, false },
	{ "begin_block branches from the open block",
		[](SpirVWriter& w, SpirVContent&) { w.begin_function(5); w.begin_block(6); },
		&SpirVContent::function_body, { op(OpBranch, 2), 6, op(OpLabel, 2), 6 }, nullptr, false },
	{ "begin_block after a return writes no branch",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_function(5); w.write_op(c.function_body, OpReturn); w.begin_block(6); },
		&SpirVContent::function_body, { op(OpReturn, 1), op(OpLabel, 2), 6 }, nullptr, false },
	{ "locals come right after the first label",
		[](SpirVWriter& w, SpirVContent& c) { w.write_op(c.functions, OpFunction, 1); w.begin_function(5);
			// The store is written before the variable, yet the variable must come out first,
			// because SPIR-V wants the variables of a function at the start of its first block.
			// Separate streams for locals and body make this order of calls possible.
			w.write_op(c.function_body, OpStore, 8, 9); w.write_op(c.locals, OpVariable, 7, 8, StorageClassFunction);
			w.write_op(c.function_body, OpReturn); w.end_function(); },
		&SpirVContent::functions, { op(OpFunction, 2), 1, op(OpLabel, 2), 5, op(OpVariable, 4), 7, 8, StorageClassFunction,
			op(OpStore, 3), 8, 9, op(OpReturn, 1), op(OpFunctionEnd, 1) }, nullptr, false },
	{ "too few words",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.globals, OpTypeFloat, 3); w.write(1); w.end_op(OpTypeFloat); },
		nullptr, { }, "incorred number of words written", false },
	{ "closing another opcode",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.globals, OpTypeFloat, 3); w.end_op(OpTypeInt); },
		nullptr, { }, "opcode mismatch", false },
	{ "two instructions open",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_op(c.globals, OpTypeFloat); w.begin_op(c.globals, OpTypeInt); },
		nullptr, { }, "begin_op without end_op", false },
	{ "end without begin",
		[](SpirVWriter& w, SpirVContent&) { w.end_op(OpTypeFloat); },
		nullptr, { }, "end_op without begin_op", false },
	{ "write without begin",
		[](SpirVWriter& w, SpirVContent&) { w.write(1); },
		nullptr, { }, "write without begin_op", false },
	{ "string without begin",
		[](SpirVWriter& w, SpirVContent&) { w.write_string("x"); },
		nullptr, { }, "write without begin_op", false },
	{ "return closes the block",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_function(5); w.write_op(c.function_body, OpReturn); w.write_op(c.function_body, OpReturn); },
		nullptr, { }, "no open block in function", false },
	{ "body before the first label",
		[](SpirVWriter& w, SpirVContent& c) { w.write_op(c.function_body, OpReturn); },
		nullptr, { }, "no open block in function", false },
	{ "label 0",
		[](SpirVWriter& w, SpirVContent& c) { w.begin_function(5); w.write_op(c.function_body, OpKill); w.begin_block(0); },
		nullptr, { }, "no open block in function", false },
	{ "function inside a function",
		[](SpirVWriter& w, SpirVContent&) { w.begin_function(5); w.begin_function(6); },
		nullptr, { }, "begin_function without end_function", true },
	{ "end of a function never begun",
		[](SpirVWriter& w, SpirVContent&) { w.end_function(); },
		nullptr, { }, "end_function without begin_function", true },
	{ "end with the block open",
		[](SpirVWriter& w, SpirVContent&) { w.begin_function(5); w.begin_block(6); w.end_function(); },
		nullptr, { }, "end_function with open block", true }
};

}

TEST(SpirVWriterTest, Cases)
{
	for(const WriterCase& c: writer_cases)
	{
		SCOPED_TRACE(c.name);
		// A new content and writer per case keep an instruction or function that an error case
		// leaves open from affecting the next one.
		SpirVContent content;
		SpirVWriter writer(content);
		if(c.error)
		{
			try
			{
				c.steps(writer, content);
				ADD_FAILURE() << "no exception";
			}
			catch(const Qor::GL::SL::internal_error& e)
			{
				// This handler stands before the one for logic_error, so an internal_error is told
				// apart even if it could be caught as either.
				EXPECT_TRUE(c.internal);
				EXPECT_STREQ(c.error, e.what());
			}
			catch(const std::logic_error& e)
			{
				EXPECT_FALSE(c.internal);
				EXPECT_STREQ(c.error, e.what());
			}
		}
		else
		{
			c.steps(writer, content);
			// The member pointer picks the one stream under test; what the steps put into other
			// streams is not looked at.
			EXPECT_EQ(c.words, content.*c.stream);
		}
	}
}

// A refused label must leave no trace. Label 0 has to be rejected before the branch that would
// close the open block is written, or the body would end in a stray OpBranch.
TEST(SpirVWriterTest, RefusedLabelLeavesTheOpenBlock)
{
	SpirVContent content;
	SpirVWriter writer(content);
	writer.begin_function(5);
	writer.write_op(content.function_body, OpStore, 8, 9);
	// This is a copy, not a reference, so it keeps the words as they were before the refused call.
	const Words before = content.function_body;
	try
	{
		writer.begin_block(0);
		ADD_FAILURE() << "no exception";
	}
	catch(const std::logic_error& e)
	{
		EXPECT_STREQ("no open block in function", e.what());
	}
	EXPECT_EQ(before, content.function_body);
	// The block is still open: its code goes on and ends as usual.
	writer.write_op(content.function_body, OpReturn);
	writer.end_function();
	EXPECT_EQ((Words{ op(OpLabel, 2), 5, op(OpStore, 3), 8, 9, op(OpReturn, 1), op(OpFunctionEnd, 1) }), content.functions);
}

// The operands are kept to the minimum, as with an entry point that has just its execution model.
// The order and the words are compared, not whether the module is valid.
TEST(SpirVWriterTest, FinalizeWritesHeaderAndSectionsInOrder)
{
	SpirVContent content;
	SpirVWriter writer(content);
	// Written out of order on purpose: the sections decide the order.
	writer.write_op(content.globals, OpTypeVoid, 9);
	writer.write_op_decorate(9, DecorationBlock);
	// Even an empty name takes one zero word for its terminator, which makes this instruction
	// three words long.
	writer.write_op_name(9, "");
	writer.write_op(content.exec_modes, OpExecutionMode, 1, ExecutionModeOriginLowerLeft);
	writer.write_op(content.entry_points, OpEntryPoint, ExecutionModelFragment);
	writer.write_op(content.extensions, OpExtInstImport, 2);
	writer.write_op(content.capabilities, OpCapability, CapabilityShader);
	writer.write_op(content.functions, OpFunctionEnd);
	writer.finalize(0x5143, 10);

	// The header is the magic number, version 1.5, the generator, the id bound and a reserved
	// zero. The generator sits in the upper half of its word, so 0x5143 becomes 0x51430000. The
	// memory model comes from finalize itself, as the test writes none.
	Words expected =
	{
		0x07230203, 0x00010500, 0x51430000, 10, 0,
		op(OpCapability, 2), CapabilityShader,
		op(OpExtInstImport, 2), 2,
		op(OpMemoryModel, 3), AddressingModelLogical, MemoryModelGLSL450,
		op(OpEntryPoint, 2), ExecutionModelFragment,
		op(OpExecutionMode, 3), 1, ExecutionModeOriginLowerLeft,
		op(OpName, 3), 9, 0,
		op(OpDecorate, 3), 9, DecorationBlock,
		op(OpTypeVoid, 2), 9,
		op(OpFunctionEnd, 1)
	};
	EXPECT_EQ(expected, content.code);
}
