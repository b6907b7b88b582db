// The std140 blocks of the built-in modules as the driver lays them out,
// against what the compiler's memory calculator computes for the same
// declarations of the compiled syntax tree.
#include <map>
#include <memory>
#include <string>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "gl/extensions/arb_program_interface_query.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/pipeline/module.h"
#include "gl/resources/resources.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/compiler.h"
#include "gl/sl/syntax_utils.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/pipeline/compiler_program.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;
using SL::MemoryRequirementsCalculator;

namespace {

using BlockLayoutTest = QorTest::CheckedGLDeviceTest;

/** Offset, array stride and matrix stride of a member, 0 where the driver reports none. */
struct MemberLayout
{
	int offset = -1;
	int array_stride = 0;
	int matrix_stride = 0;

	bool operator==(const MemberLayout& o) const
	{ return offset==o.offset && array_stride==o.array_stride && matrix_stride==o.matrix_stride; }
};

ostream& operator<<(ostream& out, const MemberLayout& m)
{
	return out<<"offset "<<m.offset<<" array stride "<<m.array_stride<<" matrix stride "<<m.matrix_stride;
}

/** By the names the driver gives the members: "a[0].b", "m[0]". */
using BlockLayout = map<string, MemberLayout>;

unsigned round_up(unsigned value, unsigned alignment)
{
	return (value+alignment-1)/alignment*alignment;
}

unsigned measure(SL::Node& node, unsigned* alignment = nullptr, bool row_major = false)
{
	MemoryRequirementsCalculator calc(MemoryRequirementsCalculator::STD140, row_major);
	node.visit(calc);
	if(alignment)
		*alignment = calc.alignment;
	return calc.size;
}

/* Members follow each other at the calculator's alignment; arrays of
structs are unrolled element by element, as the driver lists them. */
void place_members(SL::StructDeclaration& strct, const string& prefix, unsigned base, BlockLayout& layout)
{
	unsigned end = 0;
	for(const auto& s: strct.members.body)
	{
		auto& member = static_cast<SL::VariableDeclaration&>(*s);
		unsigned alignment = 1;
		unsigned size = measure(member, &alignment);
		unsigned offset = round_up(end, alignment);
		end = offset+size;

		SL::TypeDeclaration* type = member.type_declaration;
		const bool row_major = SL::has_layout_qualifier(member.layout.get(), "row_major");
		unsigned stride = 0;
		unsigned count = 1;
		if(member.array)
		{
			// Measured before rounding: the element's alignment is known only afterwards.
			unsigned element_alignment = 1;
			unsigned element_size = measure(*type, &element_alignment, row_major);
			stride = round_up(element_size, element_alignment);
			count = (stride ? size/stride : 0);
			auto* array = dynamic_cast<SL::BasicTypeDeclaration*>(type);
			if(array && array->kind==SL::BasicTypeDeclaration::ARRAY)
				type = array->base_type;
		}

		if(auto* nested = dynamic_cast<SL::StructDeclaration*>(type))
		{
			for(unsigned i=0; i<count; ++i)
				place_members(*nested, prefix+member.name+(member.array ? "["+to_string(i)+"]" : string())+".",
					base+offset+i*stride, layout);
			continue;
		}

		MemberLayout& entry = layout[prefix+member.name+(member.array ? "[0]" : "")];
		entry.offset = base+offset;
		entry.array_stride = stride;
		auto* basic = dynamic_cast<SL::BasicTypeDeclaration*>(type);
		if(basic && basic->kind==SL::BasicTypeDeclaration::MATRIX)
			entry.matrix_stride = measure(*basic, nullptr, row_major)/(row_major ? basic->size>>16 : basic->size&0xFFFF);
	}
}

SL::VariableDeclaration* find_block(SL::Compiler& compiler, const string& name)
{
	for(SL::Stage& stage: SL::CompilerTestPeer::get_module(compiler).stages)
		for(const auto& s: stage.content.body)
			if(auto* var = dynamic_cast<SL::VariableDeclaration*>(s.get()))
				if(var->block_declaration && var->block_declaration->block_name==name)
					return var;
	return nullptr;
}

/** The driver's layout of every active member of the named block, and its data size. */
BlockLayout driver_layout(const Program& program, const string& name, int& data_size)
{
	unsigned id = program.get_id();
	unsigned index = glGetUniformBlockIndex(id, name.c_str());
	data_size = -1;
	if(index==GL_INVALID_INDEX)
		return BlockLayout();
	glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &data_size);
	int count = 0;
	glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
	vector<int> indices(count);
	glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data());

	BlockLayout layout;
	for(int i: indices)
	{
		unsigned u = i;
		char text[256] = { };
		glGetProgramResourceName(id, GL_UNIFORM, u, sizeof(text), nullptr, text);
		MemberLayout& entry = layout[text];
		glGetActiveUniformsiv(id, 1, &u, GL_UNIFORM_OFFSET, &entry.offset);
		glGetActiveUniformsiv(id, 1, &u, GL_UNIFORM_ARRAY_STRIDE, &entry.array_stride);
		glGetActiveUniformsiv(id, 1, &u, GL_UNIFORM_MATRIX_STRIDE, &entry.matrix_stride);
	}
	return layout;
}

} // namespace

TEST_F(BlockLayoutTest, BuiltinStd140BlocksMatchTheCalculator)
{
	struct Row { const char* module; const char* block; map<string, int> spec; const char* source; };
	// Matrices in a plain struct take the block's rule: columns at a vec4 stride.
	const char* matrices = "#pragma QOR stage(vertex)\n"
		"struct P { float f; mat2 a; mat3 b; vec2 v; mat4 c; mat2x3 d; };\n"
		"layout(std140) uniform Matrices { P p; float after; };\n"
		"void main() { gl_Position = vec4(p.f+p.a[1].y+p.b[2].z+p.v.x+p.c[3].w+p.d[1].z+after); }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
	// Row-major matrices take a vec4 per row, arrays of them included.
	const char* row_major = "#pragma QOR stage(vertex)\n"
		"layout(std140) uniform RowMajor { float a; layout(row_major) mat3x2 r; layout(row_major) mat2x3 q[2]; vec4 after;"
		" layout(row_major) mat4x3 s; layout(row_major) mat2x4 t; float last; };\n"
		"void main() { gl_Position = vec4(a+r[2].y+q[1][1].z+after.x+s[3].z+t[1].w+last); }\n"
		"#pragma QOR stage(fragment)\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
	const Row rows[] =
	{
		{ "phong.glsl", "Lighting", { }, nullptr },
		{ "phong.glsl", "ShadowMap", { { "use_shadow_map", 1 } }, nullptr },
		{ "phong.glsl", "BasicMaterial", { }, nullptr },
		{ "splat.glsl", "SplatMaterial", { }, nullptr },
		{ "matrices.glsl", "Matrices", { }, matrices },
		{ "row_major.glsl", "RowMajor", { }, row_major },
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.block);
		SL::Compiler compiler(Module::get_compiler_features());
		if(r.source)
			compiler.set_source(r.source, r.module);
		else
		{
			unique_ptr<IO::Seekable> io = Resources::get_builtins().open(r.module);
			ASSERT_TRUE(io);
			compiler.load_source(*io, r.module);
		}
		compiler.specialize(r.spec);
		compiler.compile(SL::Compiler::PROGRAM);
		QorTest::CompilerProgram program(compiler);

		SL::VariableDeclaration* block = find_block(compiler, r.block);
		ASSERT_NE(nullptr, block);
		ASSERT_EQ(MemoryRequirementsCalculator::STD140, MemoryRequirementsCalculator::get_block_rule(*block));
		BlockLayout ours;
		place_members(*block->block_declaration, string(), 0, ours);

		int data_size = 0;
		BlockLayout driver = driver_layout(program, r.block, data_size);
		ASSERT_FALSE(driver.empty());
		// The calculator ends a block with its last member; the driver pads it to the block's alignment.
		unsigned alignment = 1;
		unsigned size = measure(*block, &alignment);
		EXPECT_EQ(int(round_up(size, alignment)), data_size);
		EXPECT_EQ(driver.size(), ours.size());
		for(const auto& kv: driver)
			EXPECT_EQ(kv.second, ours[kv.first]) << kv.first;
	}
}
