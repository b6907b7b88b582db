/*
 * Specialises SPIR-V modules with given constant values and checks the resulting code without a GL
 * device. Shaders are compiled or assembled into words and loaded as a module, from which
 * specialize makes a separate copy. The copy is disassembled and searched by line patterns, and in
 * several tests also run through the validator. Expectations cover dead branches, the variables
 * and entry points that go with them, and extreme ids. Names are turned into ids through the
 * disassembly of the input, and those ids are then looked up in the copy, so the tests rely on
 * specialisation keeping ids unchanged.
 */
#include <algorithm>
#include <map>
#include <regex>
#include <gtest/gtest.h>
#include "gl/pipeline/spirv_module.h"
#include "tests/gl/pipeline/spirv_fixtures.h"
#include "tests/gl/sl/spirv/spirv_tools.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;
using SL::count_lines;
using SL::run_spirv_dis;
using SL::run_spirv_val;

namespace {

// A bool constant chooses between sampling a texture and not.
const char choice_source[] = R"(#version 450
layout(constant_id=0) const bool c = true;
layout(constant_id=1) const int n = 2;
layout(binding=0) uniform sampler2D tex;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  if(c)
    color = texture(tex, uv)*float(n);
  else
    color = vec4(uv, 0.0, 1.0);
}
)";

/** The raw id that OpName gives a name in a disassembly. */
string id_of(const string& dis, const string& name)
{
	smatch m;
	// The pattern accepts only numeric ids, so the disassembly must not use friendly names. A
	// missing name yields text that is no id, so a search for it finds nothing.
	if(!regex_search(dis, m, regex("OpName (%[0-9]+) \""+name+"\"")))
		return "<none>";
	return m[1];
}

unsigned count_mentions(const string& dis, const string& id)
{
	// The word boundary keeps an id from matching a longer one: without it %1 would also be
	// counted in lines that mention %12.
	return count_lines(dis, ".*"+id+"\\b.*");
}

struct Specialized
{
	unique_ptr<SpirVModule> module;
	string dis;
};

// Keeps the module and its disassembly together, so a test can compare what the module object
// reports with what its code contains.
Specialized specialize(const SpirVModule& module, const map<string, int>& values)
{
	Specialized s;
	s.module = module.specialize(values);
	s.dis = run_spirv_dis(s.module->get_code());
	return s;
}

}

TEST(SpirVSpecializeTest, CutsTheBranchThatTheValuesRuleOut)
{
	const Words words = glslang_spirv(choice_source, ".frag", GLSLANG_OPENGL);
	unique_ptr<SpirVModule> module = load_module(words);
	ASSERT_TRUE(module->is_specializable());
	const string original = run_spirv_dis(words);
	const string tex = id_of(original, "tex");
	const string c = id_of(original, "c");
	const string n = id_of(original, "n");
	// Fixes the starting count, so that a later 0 means that the mentions were removed and not
	// that the id lookup failed. The mentions include the load inside the branch, besides the
	// declarations that surround the variable.
	ASSERT_EQ(count_mentions(original, tex), 6U);

	struct Row
	{
		const char* label;
		map<string, int> values;
		const char* c_instruction;
		bool keeps_texture;
	};
	// The first row also passes a value for n, to show that giving an integer does not fold it.
	// The last row passes nothing, yet the default of c, true, still decides which branch
	// survives.
	const Row rows[] =
	{
		{ "c = 0", { { "c", 0 }, { "n", 0 } }, "OpConstantFalse", false },
		{ "c = 1", { { "c", 1 } }, "OpConstantTrue", true },
		{ "no values", { }, "OpSpecConstantTrue", true }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.label);
		const Specialized s = specialize(*module, row.values);
		const SL::ToolResult val = run_spirv_val(s.module->get_code(), "spv1.5");
		EXPECT_EQ(val.status, 0) << val.output;

		// Name, decorations, interface entry and variable go together.
		EXPECT_EQ(count_mentions(s.dis, tex), (row.keeps_texture ? 6U : 0U)) << s.dis;
		// The negated flag counts as 1 when the texture goes. Only tex is lost with c = 0, because
		// the other branch still reads uv and writes color.
		EXPECT_EQ(s.module->get_variables().size(), module->get_variables().size()-!row.keeps_texture);
		EXPECT_EQ(count_lines(s.dis, c+" = "+row.c_instruction+" %[0-9]+"), 1U) << s.dis;
		// Each row that has values names c, so a non-empty map means that c becomes a plain
		// constant and must lose its SpecId. Without values it stays a specialisation constant.
		const bool folded = !row.values.empty();
		EXPECT_EQ(count_lines(s.dis, "OpDecorate "+c+" SpecId 0"), !folded);
		// An integer constant stays one, whatever its value.
		EXPECT_EQ(count_lines(s.dis, "OpDecorate "+n+" SpecId 1"), 1U);
		EXPECT_EQ(count_lines(s.dis, "OpSelectionMerge.*"), 0U);
		EXPECT_EQ(count_lines(s.dis, "OpBranchConditional.*"), 0U);
		// Holds even for the row without values, where both SpecId decorations remain: a copy does
		// not count as specialisable again.
		EXPECT_FALSE(s.module->is_specializable());
	}
}

TEST(SpirVSpecializeTest, TurnsPhiWithOneLivePredecessorIntoCopy)
{
	const Words words = glslang_spirv(R"(#version 450
layout(constant_id=0) const bool c = true;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  bool r = c && uv.x>0.5;
  color = vec4(float(r));
}
)", ".frag", GLSLANG_OPENGL);
	unique_ptr<SpirVModule> module = load_module(words);
	ASSERT_EQ(count_lines(run_spirv_dis(words), ".*OpPhi.*"), 1U);

	// The second number is the count of OpPhi expected, and 1 minus it the count of OpCopyObject.
	// With c = 0 the comparison is never evaluated, so its block goes and the merge block is
	// entered only from the block that tested c.
	const pair<int, unsigned> rows[] = { { 0, 0 }, { 1, 1 } };
	for(const auto& row: rows)
	{
		SCOPED_TRACE(row.first);
		const Specialized s = specialize(*module, { { "c", row.first } });
		EXPECT_EQ(run_spirv_val(s.module->get_code(), "spv1.5").status, 0);
		EXPECT_EQ(count_lines(s.dis, ".*OpPhi.*"), row.second) << s.dis;
		EXPECT_EQ(count_lines(s.dis, ".*OpCopyObject.*"), 1-row.second) << s.dis;
	}
}

TEST(SpirVSpecializeTest, DropsAnEntryPointThatTouchesNothing)
{
	const Words words = glslang_spirv(R"(#version 450
layout(constant_id=0) const bool c = true;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  if(c)
    color = vec4(uv, 0.0, 1.0);
}
)", ".frag", GLSLANG_OPENGL);
	unique_ptr<SpirVModule> module = load_module(words);
	// With c = 0 the guarded assignment, the only use of uv and color, is cut. Main then touches
	// no variable, and its entry point, execution mode and name are expected to go as well.
	const Specialized s = specialize(*module, { { "c", 0 } });
	EXPECT_EQ(count_lines(s.dis, "OpEntryPoint.*"), 0U) << s.dis;
	EXPECT_EQ(count_lines(s.dis, "OpExecutionMode.*"), 0U);
	EXPECT_EQ(count_lines(s.dis, "OpName .* \"main\""), 0U);
	EXPECT_TRUE(s.module->get_entry_points().empty());
	// The merge block is also reached from the end of the guarded block.
	EXPECT_EQ(count_lines(s.dis, "OpBranch %[0-9]+"), 1U);
}

// Variables that live code reaches other than by a load or store, or through
// more than one access chain, stay in the copy.
TEST(SpirVSpecializeTest, KeepsVariablesUsedWithoutLoadOrStore)
{
	const Words words = glslang_spirv(R"(#version 450
layout(constant_id=0) const bool c = true;
layout(r32ui, binding=0) uniform uimage2D counter;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  if(c)
  {
    imageAtomicAdd(counter, ivec2(0), 1u);
    color = vec4(interpolateAtCentroid(uv), 0.0, 1.0);
  }
  else
    color = vec4(0.0);
}
)", ".frag", GLSLANG_OPENGL);
	unique_ptr<SpirVModule> module = load_module(words);
	// No values are given, so c keeps its default of true and the branch with the atomic and the
	// interpolation is the live one. The atomic reaches counter through a texel pointer, and the
	// interpolation takes uv itself as a pointer operand.
	const Specialized s = specialize(*module, { });
	const SL::ToolResult val = run_spirv_val(s.module->get_code(), "spv1.5");
	EXPECT_EQ(val.status, 0) << val.output;
	EXPECT_EQ(s.module->get_variables().size(), module->get_variables().size());

	// The store goes to %b, which is chained from %a, which is chained from %data. Finding the
	// accessed variable therefore means following both chains back to their root.
	unique_ptr<SpirVModule> chained = load_module(assemble_spirv(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main" %data
OpExecutionMode %main LocalSize 1 1 1
OpDecorate %block Block
OpMemberDecorate %block 0 Offset 0
OpMemberDecorate %inner 0 Offset 0
OpDecorate %data Binding 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%int = OpTypeInt 32 1
%zero = OpConstant %int 0
%inner = OpTypeStruct %int
%block = OpTypeStruct %inner
%p_block = OpTypePointer StorageBuffer %block
%p_inner = OpTypePointer StorageBuffer %inner
%p_int = OpTypePointer StorageBuffer %int
%data = OpVariable %p_block StorageBuffer
%main = OpFunction %void None %fn
%entry = OpLabel
%a = OpAccessChain %p_inner %data %zero
%b = OpInBoundsAccessChain %p_int %a %zero
OpStore %b %zero
OpReturn
OpFunctionEnd
)"));
	ASSERT_EQ(chained->get_blocks().size(), 1U);
	const vector<const SpirVModule::Variable*>& accessed = chained->get_blocks()[0].accessed_variables;
	ASSERT_EQ(accessed.size(), 1U);
	// SPIR-V numbers the StorageBuffer class 12, the class that %data is declared with.
	EXPECT_EQ(accessed[0]->storage, 12);
}

// The id table is sized by the ids in use, not by the header's bound.
TEST(SpirVSpecializeTest, IgnoresAForgedBound)
{
	Words words = glslang_spirv(choice_source, ".frag", GLSLANG_OPENGL);
	// Word 3 of a SPIR-V header is the id bound. A table with one entry per possible id would need
	// over four billion entries here. The copy carries the bound over as it was, while its code
	// still shrinks by the cut branch.
	words[3] = 0xFFFFFFFF;
	unique_ptr<SpirVModule> module = load_module(words);
	unique_ptr<SpirVModule> copy = module->specialize({ { "c", 0 } });
	EXPECT_EQ(copy->get_code()[3], 0xFFFFFFFFU);
	EXPECT_LT(copy->get_code().size(), words.size());
}


// An id near 2^32, below a bound as high, must not size anything by itself.
TEST(SpirVSpecializeTest, KeepsAHighIdCheap)
{
	Words words = assemble_spirv(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 64 64 64
%void = OpTypeVoid
%fn = OpTypeFunction %void
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)");
	// The assembler numbers %main first; after the capability and the memory
	// model, no other word is 1.
	const uint32_t high = 0xFFFFFF00;
	// The bound has to be greater than every id, so it moves up with the new one.
	words[3] = high+1;
	// The search skips 5 header words, 2 for the capability and 3 for the memory model, since both
	// instructions hold operands equal to 1. A local size of 64 rather than 1 keeps the execution
	// mode free of that value too.
	replace(words.begin()+5+2+3, words.end(), 1U, high);
	unique_ptr<SpirVModule> module = load_module(words);
	ASSERT_EQ(module->get_entry_points().size(), 1U);
	EXPECT_EQ(module->get_entry_points()[0].id, high);
	unique_ptr<SpirVModule> copy = module->specialize({ });
	EXPECT_EQ(copy->get_code()[3], high+1);
}
