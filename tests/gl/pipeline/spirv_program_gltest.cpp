// Programs built from SPIR-V on the driver, reflected from the module's own
// records; pixels are drawn and read with plain GL calls.
#include <algorithm>
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/arb_gl_spirv.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"
#include "tests/gl/gl_device_test.h"
#include "tests/gl/pipeline/spirv_fixtures.h"

using namespace std;
using namespace Qor;
using namespace Qor::GL;

namespace {

// The check in SetUp covers every test of the fixture: GTEST_SKIP returns from SetUp, and gtest
// then leaves out the test body, so the tests can create SPIR-V programs without asking for the
// extension again.
class SpirVProgramTest: public QorTest::CheckedGLDeviceTest
{
protected:
	void SetUp() override
	{
		if(!GL_ARB_gl_spirv)
			GTEST_SKIP() << "the driver takes no SPIR-V";
	}
};

// Needs no vertex attributes, as the corners come from the vertex index alone. Indices 0, 1 and 2
// give p = (0,0), (1,0) and (0,1), hence positions (-1,-1), (3,-1) and (-1,3): one triangle that
// covers the whole viewport, its centre included.
const char fullscreen_vertex[] = R"(#version 450
void main()
{
  vec2 p = vec2(float(gl_VertexID&1), float(gl_VertexID>>1));
  gl_Position = vec4(p*4.0-1.0, 0.0, 1.0);
}
)";

// c picks between sampling the texture and a constant green.
const char choice_fragment[] = R"(#version 450
layout(constant_id=0) const bool c = true;
layout(binding=0) uniform sampler2D tex;
layout(location=0) out vec4 color;
void main()
{
  if(c)
    color = texture(tex, vec2(0.5));
  else
    color = vec4(0.0, 1.0, 0.0, 1.0);
}
)";

// Mixes a std140 block holding an array of structs with two loose uniforms, so that one module
// exercises both ways of finding offsets: those recorded in the module for the block, and those
// assigned during reflection for scale and tint.
const char material_vertex[] = R"(#version 450
struct Light { vec3 position; float radius; };
layout(std140, binding=2) uniform Material { vec4 color; Light lights[2]; } material;
layout(location=2) uniform float scale;
layout(location=3) uniform vec4 tint;
layout(location=1) in vec4 position;
layout(location=0) out vec4 shade;
void main()
{
  shade = material.color*material.lights[1].radius*scale+tint;
  gl_Position = position+vec4(material.lights[0].position, 0.0);
}
)";

// The sampler sits in set 1 while set 0 stays empty, which shows both how set and binding are
// combined and that the set count includes the unused one.
const char vulkan_fragment[] = R"(#version 450
layout(push_constant) uniform Push { vec4 tint; } push;
layout(set=1, binding=3) uniform sampler2D tex;
layout(location=0) out vec4 color;
void main()
{
  color = texture(tex, vec2(0.5))*push.tint;
}
)";

const char compute_source[] = R"(#version 450
layout(local_size_x=8, local_size_y=8, local_size_z=1) in;
layout(std430, binding=2) buffer Data { float values[]; } data;
void main()
{
  data.values[gl_LocalInvocationIndex] = 2.0;
}
)";

// The texture stays bound on the active unit during the draw. The shader samples binding 0, so
// unit 0 has to be the active one when this is called.
array<unsigned char, 4> draw_and_read(const Program& program)
{
	GLuint texture = 0;
	const unsigned char red[4] = { 255, 0, 0, 255 };
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
	// The default minification filter wants mipmaps. With only level 0 present the texture would
	// be incomplete, and sampling it would not give the red texel.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	const array<unsigned char, 4> pixel = draw_centre(program);
	glDeleteTextures(1, &texture);
	return pixel;
}

// Returns a pointer into data, so the result is valid only while that reflection data lives
// unchanged. A null result means that the name was not reflected, which one test uses as an
// expected outcome.
const ReflectData::UniformInfo* find(const ReflectData& data, const string& name)
{
	for(const ReflectData::UniformInfo& u: data.uniforms)
		if(u.name==name)
			return &u;
	return nullptr;
}

}

TEST_F(SpirVProgramTest, DrawsWhatTheSpecialisationChose)
{
	// Both stages are linked into one module, which is loaded once and then specialised separately
	// for each row. A row that altered the shared module would spoil the next one.
	unique_ptr<SpirVModule> module = load_module(link_spirv({
		glslang_spirv(fullscreen_vertex, ".vert", GLSLANG_OPENGL),
		glslang_spirv(choice_fragment, ".frag", GLSLANG_OPENGL) }));
	ASSERT_TRUE(module->is_specializable());

	struct Row
	{
		int c;
		array<unsigned char, 4> pixel;
		bool samples;
	};
	// With c = 0 the constant green is drawn and the sampler should vanish from the reflection;
	// with c = 1 the red texel comes through and the sampler stays.
	const Row rows[] = { { 0, { 0, 255, 0, 255 }, false }, { 1, { 255, 0, 0, 255 }, true } };
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.c);
		Program program(*module, { { "c", row.c } });
		EXPECT_TRUE(program.is_linked());
		EXPECT_EQ(draw_and_read(program), row.pixel);
		// The copy that the program owns lost the texture with its branch.
		EXPECT_EQ(find(program.get_reflect_data(), "tex")!=nullptr, row.samples);
	}
}

TEST_F(SpirVProgramTest, ReflectsBlocksSamplersAndPushConstants)
{
	Program material;
	// The module is a temporary destroyed at the end of this statement, so the reflection data
	// examined below must not depend on it.
	material.collect_uniforms(*load_module(glslang_spirv(material_vertex, ".vert", GLSLANG_OPENGL)));
	const ReflectData& m = material.get_reflect_data();
	const ReflectData::UniformInfo* color = find(m, "Material.color");
	const ReflectData::UniformInfo* p0 = find(m, "Material.lights[0].position");
	const ReflectData::UniformInfo* p1 = find(m, "Material.lights[1].position");
	const ReflectData::UniformInfo* r1 = find(m, "Material.lights[1].radius");
	ASSERT_TRUE(color && p0 && p1 && r1);
	EXPECT_EQ(color->offset, 0U);
	// Color fills bytes 0 to 15. Each Light takes 16 bytes, a 12-byte position with the radius in
	// the remaining 4, so lights[1] starts at 16+16 = 32, its radius lies at 32+12 = 44 and the
	// block ends at 48.
	EXPECT_EQ(p0->offset, 16U);
	EXPECT_EQ(p1->offset, 32U);
	EXPECT_EQ(r1->offset, 44U);
	EXPECT_EQ(color->block->binding, 2);
	EXPECT_EQ(color->block->data_size, 48U);

	// Loose non-opaque uniforms get room in the default block, in tag order.
	const ReflectData::UniformInfo* scale = find(m, "scale");
	const ReflectData::UniformInfo* tint = find(m, "tint");
	ASSERT_TRUE(scale && tint);
	ASSERT_EQ(scale->block, tint->block);
	EXPECT_EQ(scale->block->data_size, 20U);
	// Either order is accepted, but the packing is tight in both: a float and a vec4 make 4+16 =
	// 20 bytes, with no gap to align the vec4 when it comes second.
	EXPECT_TRUE((scale->offset==0 && tint->offset==4) || (tint->offset==0 && scale->offset==16));
	// These stores have no expectation of their own. They exercise writing at the assigned
	// offsets, which has to stay within the 20 bytes that the block holds.
	UniformBlock values(*scale->block);
	const float four[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
	values.store(*tint, 1, four);
	values.store(*scale, 1, four);

	Program vulkan;
	vulkan.collect_uniforms(*load_module(glslang_spirv(vulkan_fragment, ".frag", GLSLANG_VULKAN)));
	const ReflectData& v = vulkan.get_reflect_data();
	const ReflectData::UniformInfo* tex = find(v, "tex");
	const ReflectData::UniformInfo* push = find(v, "Push.tint");
	ASSERT_TRUE(tex && push);
	// The set number is placed above the low 20 bits: (1<<20)|3 = 0x100003. The descriptor set
	// count is one more than the highest set, here 1+1 = 2.
	EXPECT_EQ(tex->binding, 0x100003);
	EXPECT_EQ(v.n_descriptor_sets, 2U);
	// Push constants are told apart from bound blocks by a negative binding of their own, distinct
	// from the -1 of the default block.
	EXPECT_EQ(push->block->binding, -2);
	EXPECT_EQ(v.push_constant_size, 16U);
	EXPECT_NE(v.layout_hash, 0U);

	// A module of blocks only has no default block.
	Program compute(*load_module(glslang_spirv(compute_source, ".comp", GLSLANG_OPENGL)), { });
	const ReflectData& c = compute.get_reflect_data();
	ASSERT_EQ(c.uniform_blocks.size(), 1U);
	EXPECT_EQ(c.uniform_blocks[0].name, "Data");
	EXPECT_TRUE(c.uniform_blocks[0].is_storage());
	// The three sizes are copied into a vector so that a mismatch reports all of them together.
	EXPECT_EQ(vector<unsigned>(c.compute_work_group_size, c.compute_work_group_size+3), vector<unsigned>({ 8, 8, 1 }));
}

// A forged block whose first member lies past its last one: the block's data
// still holds every member, so storing them stays inside it.
TEST_F(SpirVProgramTest, BlockDataCoversMembersOutOfOrder)
{
	// The member declared last, near, ends at 0+16 = 16, while far ends at 64+16 = 80. A size
	// derived from the last declared member would leave far outside the data, and the store at the
	// end would write past it.
	Program program;
	program.collect_uniforms(*load_module(assemble_spirv(R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
OpName %block "Data"
OpName %var "data"
OpMemberName %block 0 "far"
OpMemberName %block 1 "near"
OpMemberDecorate %block 0 Offset 64
OpMemberDecorate %block 1 Offset 0
OpDecorate %block Block
OpDecorate %var Binding 1
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%vec4 = OpTypeVector %float 4
%block = OpTypeStruct %vec4 %vec4
%ptr = OpTypePointer Uniform %block
%var = OpVariable %ptr Uniform
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)")));
	const ReflectData::UniformInfo* far = find(program.get_reflect_data(), "Data.far");
	ASSERT_TRUE(far);
	EXPECT_EQ(far->offset, 64U);
	EXPECT_GE(far->block->data_size, 80U);
	UniformBlock values(*far->block);
	const float four[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
	values.store(*far, 1, four);
}

TEST_F(SpirVProgramTest, BuildsFromOurCompilersCode)
{
	unique_ptr<SpirVModule> module = load_module(compile_spirv(R"(layout(binding=0) uniform Common { vec4 tint; } common;
#pragma QOR stage(vertex)
layout(location=0) in vec4 position;
void main()
{
  gl_Position = position;
}
#pragma QOR stage(fragment)
layout(location=0) out vec4 color;
void main()
{
  color = common.tint;
}
)"));
	Program program(*module, { });
	EXPECT_TRUE(program.is_linked());
	EXPECT_EQ(program.get_attribute_location("position"), 0);
	EXPECT_EQ(program.get_uniform_block_binding(Tag("Common")), 0);
}
