/*
 * Checks how SpirVModule reads SPIR-V code: what it reflects, how it handles byte order and which
 * broken modules it refuses. The words come from glslangValidator, the linker, the assembler or
 * the project's own compiler, or are written out by hand where no tool would produce them. Nearly
 * all go through load_module, which lets invalid_module reach the test. Results are compared with
 * records taken from the disassembly, or with literal values where the exact codes and sizes
 * matter. The external tools must be installed for the tests that use them.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "gl/pipeline/spirv_module.h"
#include "tests/gl/pipeline/spirv_fixtures.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;

namespace {

// A vertex stage with a block holding an array of structs and a matrix, a
// loose sampler and attributes.
const char vertex_source[] = R"(#version 450
struct Light { vec3 position; float radius; };
layout(std140, binding=2) uniform Material { vec4 color; Light lights[2]; mat4 model; } material;
layout(binding=4) uniform sampler2D heights;
layout(location=0) in vec4 position;
layout(location=1) in vec2 texcoord;
layout(location=0) out vec2 uv;
void main()
{
  uv = texcoord;
  gl_Position = material.model*position+vec4(material.lights[1].position, 0.0)*material.color*texture(heights, texcoord).x;
}
)";

// A fragment stage for Vulkan: push constants, samplers in two sets, a
// specialisation constant.
const char fragment_source[] = R"(#version 450
layout(push_constant) uniform Push { vec4 tint; } push;
layout(set=1, binding=3) uniform sampler2D tex;
layout(set=0, binding=1) uniform sampler2DShadow shadow;
layout(constant_id=7) const int count = 3;
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  color = texture(tex, uv)*push.tint*float(count)+texture(shadow, vec3(uv, 0.5));
}
)";

// The array has no length, which GLSL allows for the last member of a buffer block. The local size
// should be reflected as 8, 8, 1.
const char compute_source[] = R"(#version 450
layout(local_size_x=8, local_size_y=8, local_size_z=1) in;
layout(std430, binding=2) buffer Data { float values[]; } data;
void main()
{
  data.values[gl_GlobalInvocationID.x] *= 2.0;
}
)";

const char own_source[] = R"(layout(constant_id=3) const bool use_fog = true;
struct Light { vec3 position; float radius; };
layout(binding=0) uniform Common { mat4 mvp; Light lights[2]; vec4 tint; } common;
layout(push_constant) uniform Push { vec4 offset; };
layout(binding=1) uniform sampler2D tex;
#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
layout(location=0) out vec2 uv;
void main()
{
  gl_Position = offset;
  uv = common.lights[1].position.xy;
}
#pragma QOR stage(fragment)
layout(location=0) in vec2 uv;
layout(location=0) out vec4 color;
void main()
{
  color = common.tint;
  color.y = common.tint.x;
}
)";

// local_size_z is left out and defaults to 1, so the index runs from 0 to 63 and fits the 64
// values.
const char own_compute_source[] = R"(#pragma QOR stage(compute)
layout(local_size_x=8, local_size_y=8) in;
layout(binding=2) buffer Data { float values[64]; } data;
void main()
{
  data.values[gl_LocalInvocationIndex] = 2.0;
}
)";

// Returns the first match, though names can repeat, as "value" does in the linked module below.
// The pointer refers into the module and is good only as long as that lives.
const SpirVModule::Variable* find_variable(const SpirVModule& module, const string& name)
{
	for(const SpirVModule::Variable& v: module.get_variables())
		if(v.name==name)
			return &v;
	return nullptr;
}

// The five header words: magic number, version 1.5, generator, id bound and a reserved zero. Ids
// must lie below the bound, so header(10) permits 1 to 9.
Words header(uint32_t bound)
{
	return { 0x07230203, 0x10500, 0, bound, 0 };
}

// Lets a row append instructions to a header. The left side is taken by value, so the operands
// stay unchanged.
Words operator+(Words a, const Words& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

}

// The reflection agrees with what spirv-dis shows, for modules that glslang
// and our own compiler made.
TEST(SpirVModuleTest, ReflectsWhatTheDisassemblyShows)
{
	struct Row
	{
		const char* label;
		// Kept as a function so that the compiler or tool runs inside the loop, where the trace
		// names the row if it throws.
		function<Words()> make;
	};
	const Row rows[] =
	{
		{ "glslang vertex", []{ return glslang_spirv(vertex_source, ".vert", GLSLANG_OPENGL); } },
		{ "glslang fragment", []{ return glslang_spirv(fragment_source, ".frag", GLSLANG_VULKAN); } },
		{ "glslang compute", []{ return glslang_spirv(compute_source, ".comp", GLSLANG_OPENGL); } },
		{ "own vertex and fragment", []{ return compile_spirv(own_source); } },
		{ "own compute", []{ return compile_spirv(own_compute_source); } }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.label);
		const Words words = row.make();
		unique_ptr<SpirVModule> module = load_module(words);
		// Loading must keep the code word for word, not just reflect it.
		EXPECT_EQ(module->get_code(), words);
		EXPECT_EQ(module_records(*module), oracle_records(words));
	}
}

TEST(SpirVModuleTest, ReflectsTypesSizesAndSharedVariables)
{
	const Words fragment = glslang_spirv(R"(#version 450
layout(binding=0) uniform sampler2D plain;
layout(binding=1) uniform sampler2DShadow shadow;
layout(binding=2) uniform sampler2DArray layers;
layout(binding=3) uniform samplerCube cube;
struct Inner { mat4 m; };
layout(std140, binding=4) uniform A { float x; vec3 v; } a;
layout(std140, binding=5) uniform B { float f[4]; } b;
layout(std140, binding=6) uniform C { vec4 p; vec4 q; Inner inner; } c;
layout(location=0) out vec4 color;
void main()
{
  color = texture(plain, vec2(0.0))+texture(shadow, vec3(0.0))+texture(layers, vec3(0.0))+texture(cube, vec3(0.0));
  color += a.v.xyzz+b.f[3]+c.inner.m[0];
}
)", ".frag", GLSLANG_OPENGL);

	// Reverses the bytes of each word, so the magic number 0x07230203 becomes 0x03022307, by which
	// the loader can tell the other byte order.
	Words swapped = fragment;
	for(uint32_t& w: swapped)
		w = (w>>24)|((w>>8)&0xFF00)|((w<<8)&0xFF0000)|(w<<24);
	unique_ptr<SpirVModule> module = load_module(swapped);
	// Read in the other byte order, the module holds host-order words.
	EXPECT_EQ(module->get_code(), fragment);
	EXPECT_EQ(module_records(*module), module_records(*load_module(fragment)));

	// The codes share the low part 0x0304, which the assembled test below expects for a plain
	// float. The shadow sampler differs from the plain one by 0x200000 and the array one by
	// 0x080000.
	const pair<const char*, uint32_t> types[] =
	{
		{ "plain", 0x120304 }, { "shadow", 0x320304 }, { "layers", 0x1A0304 }, { "cube", 0x140304 }
	};
	for(const auto& t: types)
	{
		const SpirVModule::Variable* v = find_variable(*module, t.first);
		ASSERT_NE(v, nullptr) << t.first;
		EXPECT_EQ(static_cast<uint32_t>(v->type), t.second) << t.first;
	}

	// These follow from std140. In A the vec3 starts at 16 and ends at 28, which is rounded up to
	// 32. The floats of B lie 16 bytes apart, making 4*16 = 64. C has two vectors and a matrix in
	// a struct, 16+16+64 = 96.
	const pair<const char*, uint32_t> sizes[] = { { "A", 32 }, { "B", 64 }, { "C", 96 }, { "Inner", 64 } };
	for(const auto& s: sizes)
	{
		auto i = find_if(module->get_structs().begin(), module->get_structs().end(),
			[&](const SpirVModule::Struct& r){ return r.name==s.first; });
		// The iterator is dereferenced next, so a struct that was not found must end the test
		// here.
		ASSERT_NE(i, module->get_structs().end()) << s.first;
		EXPECT_EQ(i->size, s.second) << s.first;
	}

	// Linked stages declare the block once each; both stages reach the one
	// variable that stands for it.  Inputs of one location stay apart.
	const char shared[] = "#version 450\n"
		"layout(std140, binding=0) uniform Common { vec4 tint; } shared_block;\n"
		"layout(location=0) in vec4 value;\n"
		"layout(location=0) out vec4 color;\n"
		"void main() { %s = shared_block.tint*value; }\n";
	// Both stages are made from the one text and differ only in the output that replaces %s, so
	// their blocks are declared identically.
	char vertex[512], fragment_text[512];
	snprintf(vertex, sizeof(vertex), shared, "gl_Position");
	snprintf(fragment_text, sizeof(fragment_text), shared, "color");
	const Words linked = link_spirv({ glslang_spirv(vertex, ".vert", GLSLANG_OPENGL),
		glslang_spirv(fragment_text, ".frag", GLSLANG_OPENGL) });
	const string oracle = oracle_records(linked);
	// First makes sure that the linked code really declares the block twice: the first and last
	// match must be at different places. Without that, the count of one below would prove nothing
	// about merging. The test also stops here if there is no match at all.
	ASSERT_NE(oracle.find("shared_block storage=2"), oracle.rfind("shared_block storage=2"));
	unique_ptr<SpirVModule> both = load_module(linked);
	ASSERT_EQ(both->get_entry_points().size(), 2U);
	const SpirVModule::Variable* common = find_variable(*both, "shared_block");
	ASSERT_NE(common, nullptr);
	// Storage class 2 is Uniform in SPIR-V, so the two declarations must have become one variable.
	EXPECT_EQ(count_if(both->get_variables().begin(), both->get_variables().end(),
		[](const SpirVModule::Variable& v){ return v.storage==2; }), 1);
	// The vertex and fragment inputs share name and location but belong to different stages, so
	// merging them would be wrong.
	EXPECT_EQ(count_if(both->get_variables().begin(), both->get_variables().end(),
		[](const SpirVModule::Variable& v){ return v.name=="value"; }), 2);
	for(const SpirVModule::EntryPoint& e: both->get_entry_points())
	{
		SCOPED_TRACE(e.stage);
		// Compares addresses: the interface of each stage must hold the merged variable itself,
		// once, not a copy or the dropped declaration.
		EXPECT_EQ(count(e.interface_variables.begin(), e.interface_variables.end(), common), 1);
	}
}

// Scalar and matrix codes, a memberless struct, and the constant-id-0 branch
// that conditions its blocks like any other id.
TEST(SpirVModuleTest, ReflectsAssembledEdgeCases)
{
	// Written as assembly to choose each type directly. The struct %s has one member for each kind
	// of type to be checked, and the branch depends on a specialisation constant whose SpecId is
	// 0, which must not be mistaken for a missing id.
	unique_ptr<SpirVModule> module = load_module(assemble_spirv(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "abc"
OpExecutionMode %main LocalSize 8 8 1
OpName %empty "Empty"
OpName %c "c"
OpDecorate %c SpecId 0
OpDecorate %b Binding 3
%void = OpTypeVoid
%fn = OpTypeFunction %void
%bool = OpTypeBool
%int = OpTypeInt 32 1
%uint = OpTypeInt 32 0
%float = OpTypeFloat 32
%vec4 = OpTypeVector %float 4
%mat4 = OpTypeMatrix %vec4 4
%empty = OpTypeStruct
%s = OpTypeStruct %int %uint %float %vec4 %mat4 %empty
%ps = OpTypePointer Uniform %s
%b = OpVariable %ps Uniform
%c = OpSpecConstantFalse %bool
%main = OpFunction %void None %fn
%entry = OpLabel
OpSelectionMerge %merge None
OpBranchConditional %c %then %merge
%then = OpLabel
OpBranch %merge
%merge = OpLabel
OpReturn
OpFunctionEnd
)"));
	ASSERT_EQ(module->get_entry_points().size(), 1U);
	const SpirVModule::EntryPoint& e = module->get_entry_points()[0];
	EXPECT_EQ(e.name, "abc");
	EXPECT_EQ(vector<uint32_t>(e.compute_local_size, e.compute_local_size+3), vector<uint32_t>({ 8, 8, 1 }));

	// Structs are listed in the order of their declaration, so Empty is at index 0 and %s at index
	// 1.
	ASSERT_EQ(module->get_structs().size(), 2U);
	EXPECT_EQ(module->get_structs()[0].size, 0U);
	vector<uint32_t> codes;
	for(const SpirVModule::StructMember& m: module->get_structs()[1].members)
		codes.push_back(m.type);
	// In member order: int, uint, float, vec4, mat4 and the nested struct. Signed and unsigned
	// integers differ by 0x100, and a struct has no data type code, so it gives 0.
	EXPECT_EQ(codes, vector<uint32_t>({ 0x104, 0x004, 0x304, 0x3310, 0xF340, 0 }));

	ASSERT_EQ(module->get_spec_constants().size(), 1U);
	EXPECT_EQ(module->get_spec_constants()[0].constant_id, 0);
	EXPECT_TRUE(module->is_specializable());
	const SpirVModule::Block* then = nullptr;
	// Keeps the last conditional block found; the count further down makes sure that there is just
	// one.
	for(const SpirVModule::Block& b: module->get_blocks())
		if(b.condition)
			then = &b;
	ASSERT_NE(then, nullptr);
	// The block is the target for a true condition, so the condition applies as it stands.
	EXPECT_FALSE(then->negate_condition);
	// The merge block is also reached unconditionally.
	EXPECT_EQ(count_if(module->get_blocks().begin(), module->get_blocks().end(),
		[](const SpirVModule::Block& b){ return b.condition!=nullptr; }), 1);
}

TEST(SpirVModuleTest, RefusesBrokenCode)
{
	// Opcodes from the SPIR-V standard. The first word of an instruction has its length in words,
	// itself included, in the upper 16 bits and the opcode in the lower 16.
	const uint32_t op_name = 5;
	const uint32_t op_type_struct = 30;
	const uint32_t op_member_name = 6;
	struct Row
	{
		const char* label;
		Words code;
		const char* message;
	};
	// Each row breaks one rule. (4<<16)|op_name promises four words where two are left. The word
	// 0x61616161 is four letters without a zero byte to end the string. Id 10 is the first that a
	// bound of 10 forbids. The swapped header is a single word, so its magic number is recognised
	// before the length is found wanting. In the last row struct 1 is declared again after struct
	// 2, which closes the loop between them.
	const Row rows[] =
	{
		{ "empty", { }, "Empty SPIR-V code" },
		{ "no magic", { 0x12345678, 0x10500, 0, 10, 0 }, "SPIR-V magic number not found" },
		{ "short header", { 0x07230203, 0x10500 }, "Truncated SPIR-V header" },
		{ "short swapped header", { 0x03022307 }, "Truncated SPIR-V header" },
		{ "instruction past the end", header(10)+Words{ (4<<16)|op_name, 1 }, "Truncated SPIR-V instruction" },
		{ "zero word count", header(10)+Words{ 0, 0 }, "Invalid SPIR-V instruction length" },
		{ "operand missing", header(10)+Words{ (1<<16)|op_name }, "Invalid SPIR-V instruction length" },
		{ "no NUL", header(10)+Words{ (3<<16)|op_name, 1, 0x61616161 }, "Unterminated SPIR-V string literal" },
		{ "id at the bound", header(10)+Words{ (3<<16)|op_name, 10, 0 }, "SPIR-V id out of bounds" },
		{ "forged member index", header(10)+Words{ (4<<16)|op_member_name, 1, 0xFFFFFFF0, 0 },
			"SPIR-V member index out of bounds" },
		{ "struct holding itself", header(10)+Words{ (3<<16)|op_type_struct, 1, 2, (3<<16)|op_type_struct, 2, 1,
			(3<<16)|op_type_struct, 1, 2 },
			"Recursive SPIR-V struct type" }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.label);
		try
		{
			load_module(row.code);
			// Does not end the test, so the remaining rows are still tried.
			ADD_FAILURE() << "no exception";
		}
		catch(const invalid_module& e)
		{
			EXPECT_STREQ(e.what(), row.message);
		}
	}
}

// A program lists a uniform per element of an array of structs and sizes its
// buffers by the block: forged sizes and offsets must be refused before that,
// while a block near the limit still loads.
TEST(SpirVModuleTest, BoundsUniformBlocks)
{
	struct Row
	{
		const char* label;
		const char* decorations;
		const char* types;
		// Null for a module that has to load.
		const char* message;
	};
	// The first row takes 4096*16 = 65536 bytes and must load. 4294967295 elements of 16 bytes
	// exceed 32 bits. With stride 0 the elements take up hardly any bytes, so their number has to
	// be limited as well: each of the 100000 would become a uniform. The forged offset plus 16
	// still fits in 32 bits, at 4294967056, and must be refused for its size. For the loose array,
	// 268435456*16 is exactly 2^32, which would wrap to 0 in 32-bit arithmetic.
	const Row rows[] =
	{
		{ "array of structs near the limit", R"(
OpDecorate %arr ArrayStride 16
OpMemberDecorate %light 0 Offset 0
OpMemberDecorate %block 0 Offset 0
OpDecorate %block Block
)", R"(
%n = OpConstant %uint 4096
%light = OpTypeStruct %vec4
%arr = OpTypeArray %light %n
%block = OpTypeStruct %arr
%ptr = OpTypePointer Uniform %block
%var = OpVariable %ptr Uniform
)", nullptr },
		{ "forged array of structs", R"(
OpDecorate %arr ArrayStride 16
OpMemberDecorate %light 0 Offset 0
OpMemberDecorate %block 0 Offset 0
OpDecorate %block Block
)", R"(
%n = OpConstant %uint 4294967295
%light = OpTypeStruct %vec4
%arr = OpTypeArray %light %n
%block = OpTypeStruct %arr
%ptr = OpTypePointer Uniform %block
%var = OpVariable %ptr Uniform
)", "SPIR-V uniform block too large" },
		{ "array of structs without stride", R"(
OpDecorate %arr ArrayStride 0
OpMemberDecorate %light 0 Offset 0
OpMemberDecorate %block 0 Offset 0
OpDecorate %block Block
)", R"(
%n = OpConstant %uint 100000
%light = OpTypeStruct %vec4
%arr = OpTypeArray %light %n
%block = OpTypeStruct %arr
%ptr = OpTypePointer PushConstant %block
%var = OpVariable %ptr PushConstant
)", "SPIR-V uniform block too large" },
		{ "forged offset", R"(
OpMemberDecorate %block 0 Offset 4294967040
OpDecorate %block Block
)", R"(
%block = OpTypeStruct %vec4
%ptr = OpTypePointer Uniform %block
%var = OpVariable %ptr Uniform
)", "SPIR-V uniform block too large" },
		{ "forged loose uniform array", R"(
OpDecorate %var Location 0
)", R"(
%n = OpConstant %uint 268435456
%arr = OpTypeArray %vec4 %n
%ptr = OpTypePointer UniformConstant %arr
%var = OpVariable %ptr UniformConstant
)", "SPIR-V uniform block too large" }
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.label);
		// The pieces go together in the order SPIR-V demands: decorations before types, and types
		// before functions. The types of a row come after the common ones because they use %uint
		// and %vec4.
		const Words code = assemble_spirv(string(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
)")+row.decorations+R"(
%void = OpTypeVoid
%fn = OpTypeFunction %void
%uint = OpTypeInt 32 0
%float = OpTypeFloat 32
%vec4 = OpTypeVector %float 4
)"+row.types+R"(
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)");
		try
		{
			unique_ptr<SpirVModule> module = load_module(code);
			// Reached when the module loads, which is right only for a row without a message. If
			// such a row throws instead, the comparison below fails against null.
			EXPECT_EQ(row.message, nullptr) << "no exception";
		}
		catch(const invalid_module& e)
		{
			EXPECT_STREQ(e.what(), row.message);
		}
	}
}

TEST(SpirVModuleTest, DropsABrokenTail)
{
	const Words words = glslang_spirv(compute_source, ".comp", GLSLANG_OPENGL);
	string bytes(reinterpret_cast<const char*>(words.data()), words.size()*4);
	// Two more bytes make up no whole word, so loading must ignore them and still succeed.
	bytes += "ab";
	IO::Memory io(bytes.data(), bytes.size());
	SpirVModule module;
	module.load_code(io);
	EXPECT_EQ(module.get_code(), words);
}

// A branch on constants that only decorations name still finds its own constant.
TEST(SpirVModuleTest, ConditionsOnUndefinedConstants)
{
	const uint32_t op_decorate = 71, op_label = 248, op_branch_conditional = 250;
	// Ids 5 and 6 get the SpecIds 0 and 1 but no instruction defines them. Block 1 then branches
	// on id 6, to 2 when true and to 3 otherwise.
	unique_ptr<SpirVModule> module = load_module(header(10)+Words{
		(4<<16)|op_decorate, 5, 1, 0, (4<<16)|op_decorate, 6, 1, 1,
		(2<<16)|op_label, 1, (4<<16)|op_branch_conditional, 6, 2, 3 });
	// The two targets count as blocks although no label for them follows; index 1 is the target
	// for true.
	ASSERT_EQ(module->get_blocks().size(), 3U);
	const SpirVModule::Block& on_true = module->get_blocks()[1];
	ASSERT_NE(on_true.condition, nullptr);
	// Must be the constant of id 6, with SpecId 1, and not that of id 5, which was decorated
	// first.
	EXPECT_EQ(on_true.condition->constant_id, 1);
	// Specialising without any values must leave the length of the code as it was.
	EXPECT_EQ(module->specialize({ })->get_code().size(), module->get_code().size());
}
