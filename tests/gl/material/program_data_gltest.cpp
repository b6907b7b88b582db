// Program data applied to programs built by the driver: the driver reports
// where each block member lives (GL_UNIFORM_OFFSET) and what the buffer bound
// to each binding point holds, so the layout is checked against its own word.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/error.h"
#include "gl/extensions/arb_gl_spirv.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/spirv_module.h"
#include "tests/gl/error_text.h"
#include "tests/gl/fake_driver.h"
#include "tests/gl/pipeline/glsl_program.h"
#include "tests/gl/pipeline/pipeline_fixture.h"

using namespace std;
using namespace Qor::GL;
using QorTest::GlslProgram;
using QorTest::error_text;

namespace {

const char plain_fragment[] =
	"#version 450 core\n"
	"out vec4 color;\n"
	"void main() { color = vec4(1.0); }\n";

// A vertex shader that reads every named member so that the driver keeps them all.
string vertex_with(const string& declarations, const string& sum)
{
	return "#version 450 core\n"+declarations+"void main() { gl_Position = vec4("+sum+"); }\n";
}

const string params_block =
	"layout(shared, binding=0) uniform Params { vec3 direction; float scale; mat3 basis; vec2 steps[3]; int count; };\n";
const string params_sum = "direction.x+scale+basis[2][1]+steps[2].y+float(count)";

const string extra_block = "layout(shared, binding=1) uniform Extra { vec4 tint; float fade; };\n";
const string extra_sum = "tint.z+fade";

// Entry points looked up directly, so that no extension unit's state matters.
struct Calls
{
	PFNGLBINDBUFFERPROC bind_buffer = QorTest::gl_proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
	PFNGLBUFFERSUBDATAPROC buffer_sub_data = QorTest::gl_proc<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
	PFNGLGETBUFFERSUBDATAPROC get_buffer_sub_data = QorTest::gl_proc<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData");
	PFNGLGETBUFFERPARAMETERIVPROC get_buffer_parameter =
		QorTest::gl_proc<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv");
	PFNGLGETUNIFORMFVPROC get_uniform_float = QorTest::gl_proc<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
	PFNGLGETUNIFORMIVPROC get_uniform_int = QorTest::gl_proc<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
};

const Calls& gl()
{
	static Calls calls;
	return calls;
}

/// The bytes of the buffer object, read through a binding of its own.
vector<unsigned char> buffer_bytes(int id)
{
	gl().bind_buffer(GL_COPY_READ_BUFFER, id);
	GLint size = 0;
	gl().get_buffer_parameter(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
	vector<unsigned char> bytes(size);
	gl().get_buffer_sub_data(GL_COPY_READ_BUFFER, 0, size, bytes.data());
	gl().bind_buffer(GL_COPY_READ_BUFFER, 0);
	return bytes;
}

int buffer_size(int id)
{
	return buffer_bytes(id).size();
}

// What one binding point of the GL context refers to.
struct Binding
{
	int buffer = 0;
	int start = 0;
	int size = 0;
};

class ProgramDataTest: public QorTest::PipelineTest
{
protected:
	void SetUp() override
	{
		if(!GL_ARB_uniform_buffer_object)
			GTEST_SKIP() << "no uniform buffers";
	}

	/// Applies the state as a draw would, so that the bindings reach the context.
	void bind(const Program& program, const ProgramData& data)
	{
		state.set_shader_program(&program);
		data.apply(program, state, 0);
		state.apply();
	}

	static Binding binding(unsigned point)
	{
		Binding b;
		glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, point, &b.buffer);
		glGetIntegeri_v(GL_UNIFORM_BUFFER_START, point, &b.start);
		glGetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, point, &b.size);
		return b;
	}

	/// The driver's offset of a block member.
	static int driver_offset(const Program& program, const char* name)
	{
		GLuint index = GL_INVALID_INDEX;
		glGetUniformIndices(program.get_id(), 1, &name, &index);
		EXPECT_NE(GL_INVALID_INDEX, index) << name;
		GLint offset = -1;
		glGetActiveUniformsiv(program.get_id(), 1, &index, GL_UNIFORM_OFFSET, &offset);
		return offset;
	}

	static int driver_block_size(const Program& program, const char* block)
	{
		GLint size = 0;
		glGetActiveUniformBlockiv(program.get_id(), glGetUniformBlockIndex(program.get_id(), block),
			GL_UNIFORM_BLOCK_DATA_SIZE, &size);
		return size;
	}

	/// count floats of the member as the buffer at the binding point holds them.
	static vector<float> floats_at(const Program& program, unsigned point, const char* name, unsigned count)
	{
		const Binding b = binding(point);
		const vector<unsigned char> bytes = buffer_bytes(b.buffer);
		const size_t at = b.start+driver_offset(program, name);
		if(at+count*4>bytes.size())
			return { };
		vector<float> f(count);
		memcpy(f.data(), bytes.data()+at, count*4);
		return f;
	}
};

void fill_params(ProgramData& data, float base)
{
	data.uniform(Tag("direction"), base, base+1, base+2);
	data.uniform(Tag("scale"), base+3);
	float basis[9];
	for(unsigned i=0; i<9; ++i)
		basis[i] = base+10+i;
	data.uniform_matrix3(Tag("basis"), basis);
	const float steps[6] = { base+20, base+21, base+22, base+23, base+24, base+25 };
	data.uniform2_array(Tag("steps"), 3, steps);
	data.uniform(Tag("count"), 7);
}

void fill_extra(ProgramData& data)
{
	data.uniform(Tag("tint"), 0.25f, 0.5f, 0.75f, 1.0f);
	data.uniform(Tag("fade"), 0.125f);
}

} // namespace

TEST_F(ProgramDataTest, ValuesLandAtTheDriversOffsets)
{
	GlslProgram program(vertex_with(params_block, params_sum), plain_fragment);
	ProgramData data;
	fill_params(data, 1.0f);
	bind(program, data);

	EXPECT_EQ((vector<float>{ 1, 2, 3 }), floats_at(program, 0, "direction", 3));
	EXPECT_EQ(vector<float>{ 4 }, floats_at(program, 0, "scale", 1));

	// Columns and elements are spread by the driver's strides.
	const char* names[] = { "basis", "steps" };
	GLuint indices[2];
	glGetUniformIndices(program.get_id(), 2, names, indices);
	GLint matrix_stride = 0;
	GLint array_stride = 0;
	glGetActiveUniformsiv(program.get_id(), 1, &indices[0], GL_UNIFORM_MATRIX_STRIDE, &matrix_stride);
	glGetActiveUniformsiv(program.get_id(), 1, &indices[1], GL_UNIFORM_ARRAY_STRIDE, &array_stride);
	const vector<float> basis = floats_at(program, 0, "basis", 2*matrix_stride/4+3);
	const vector<float> steps = floats_at(program, 0, "steps", 2*array_stride/4+2);
	ASSERT_FALSE(basis.empty());
	ASSERT_FALSE(steps.empty());
	for(unsigned c=0; c<3; ++c)
		for(unsigned r=0; r<3; ++r)
			EXPECT_EQ(11.0f+c*3+r, basis[c*matrix_stride/4+r]) << c << r;
	for(unsigned k=0; k<3; ++k)
		for(unsigned i=0; i<2; ++i)
			EXPECT_EQ(21.0f+k*2+i, steps[k*array_stride/4+i]) << k << i;

	vector<float> count = floats_at(program, 0, "count", 1);
	int stored = 0;
	memcpy(&stored, count.data(), 4);
	EXPECT_EQ(7, stored);
	EXPECT_EQ(driver_block_size(program, "Params"), binding(0).size);
}

namespace {

/* Mesa sizes every block to a multiple of its 16-byte alignment, which would
hide the rounding of the storage; a wider alignment (still a multiple of the
real one) is reported before the device reads its limits. */
struct WideAlignment
{
	WideAlignment() { QorTest::FakeDriver::integers[GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT] = 256; }
	~WideAlignment() { QorTest::FakeDriver::reset(); }
};

class WideAlignmentTest: private WideAlignment, public ProgramDataTest
{ };

} // namespace

TEST_F(WideAlignmentTest, GenerationAndDynamicStorage)
{
	GlslProgram program(vertex_with(params_block+extra_block, params_sum+"+"+extra_sum), plain_fragment);
	GLint alignment = 0;
	glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
	auto aligned = [alignment](int n){ return (n+alignment-1)/alignment*alignment; };

	ProgramData data;
	EXPECT_EQ(0u, data.get_generation());
	fill_params(data, 0.0f);
	fill_extra(data);
	EXPECT_EQ(1u, data.get_generation());
	bind(program, data);
	EXPECT_EQ(0u, data.get_change_mask());

	// Both blocks in one buffer, the second at the first one's end raised to the alignment.
	const Binding first = binding(0);
	const Binding last = binding(1);
	EXPECT_EQ(first.buffer, last.buffer);
	const bool params_first = (first.start==0);
	const Binding& head = (params_first ? first : last);
	const Binding& tail = (params_first ? last : first);
	EXPECT_EQ(0, head.start);
	EXPECT_EQ(driver_block_size(program, params_first ? "Params" : "Extra"), head.size);
	EXPECT_EQ(aligned(head.size), tail.start);
	const int chain_end = tail.start+tail.size;
	// Without changes after an apply, the storage ends with the chain.
	EXPECT_EQ(chain_end, buffer_size(first.buffer));
	EXPECT_FALSE(data.is_dynamic());

	data.uniform(Tag("fade"), 0.5f);
	data.uniform(Tag("scale"), 9.0f);
	EXPECT_EQ(2u, data.get_generation());
	EXPECT_TRUE(data.is_dynamic());
	bind(program, data);
	const Binding second = binding(0);
	EXPECT_NE(first.buffer, second.buffer);
	EXPECT_EQ(aligned(chain_end), buffer_size(second.buffer));
	EXPECT_NE(chain_end, aligned(chain_end)) << "the test needs a chain that ends unaligned";
	EXPECT_EQ(vector<float>{ 0.5f }, floats_at(program, 1, "fade", 1));
	EXPECT_EQ(vector<float>{ 9.0f }, floats_at(program, 0, "scale", 1));
	EXPECT_EQ((vector<float>{ 0.25f, 0.5f, 0.75f, 1.0f }), floats_at(program, 1, "tint", 4));
}

TEST_F(ProgramDataTest, SharedLayoutIsWrittenOnce)
{
	// The same block beside different code and default uniforms.
	GlslProgram first(vertex_with(params_block, params_sum), plain_fragment);
	GlslProgram second(vertex_with(params_block+"uniform float bias;\n", params_sum+"*bias"), plain_fragment);
	ASSERT_NE(first.get_reflect_data().layout_hash, second.get_reflect_data().layout_hash);

	ProgramData data;
	fill_params(data, 1.0f);
	bind(first, data);
	const Binding b = binding(0);

	// Anything written to the block by the second apply would overwrite this.
	const float marker = -99.0f;
	gl().bind_buffer(GL_COPY_WRITE_BUFFER, b.buffer);
	gl().buffer_sub_data(GL_COPY_WRITE_BUFFER, b.start+driver_offset(first, "scale"), 4, &marker);
	gl().bind_buffer(GL_COPY_WRITE_BUFFER, 0);

	bind(second, data);
	const Binding again = binding(0);
	EXPECT_EQ(b.buffer, again.buffer);
	EXPECT_EQ(b.start, again.start);
	EXPECT_EQ(vector<float>{ marker }, floats_at(second, 0, "scale", 1));

	// A change reaches the one shared block, whichever program takes it.
	data.uniform(Tag("scale"), 5.0f);
	bind(second, data);
	EXPECT_EQ(vector<float>{ 5.0f }, floats_at(first, 0, "scale", 1));
}

TEST_F(ProgramDataTest, PartlyFilledBlocks)
{
	GlslProgram named(vertex_with(params_block, params_sum), plain_fragment);
	GlslProgram plain(vertex_with("uniform vec3 direction;\nuniform float scale;\nuniform float bias;\n",
		"direction.x+scale+bias"), plain_fragment);

	ProgramData data;
	data.uniform(Tag("direction"), 1.0f, 2.0f, 3.0f);
	data.uniform(Tag("scale"), 4.0f);
	// Again and again: nothing half-built is kept for the program.
	for(unsigned i=0; i<2; ++i)
		EXPECT_EQ("Params", error_text<incomplete_uniform_block>([&]{ data.apply(named, state, 0); })) << i;

	// A default block may be partial: what is present is set, the rest left alone.
	bind(plain, data);
	float v[3] = { };
	gl().get_uniform_float(plain.get_id(), plain.get_uniform_location("direction"), v);
	EXPECT_EQ((vector<float>{ 1, 2, 3 }), vector<float>(v, v+3));
	gl().get_uniform_float(plain.get_id(), plain.get_uniform_location("scale"), v);
	EXPECT_EQ(4.0f, v[0]);

	// Completed, the same data works.
	fill_params(data, 10.0f);
	bind(named, data);
	EXPECT_EQ(vector<float>{ 13.0f }, floats_at(named, 0, "scale", 1));

	// A block resolved once fails again when a member goes, until it is back.
	data.remove_uniform(Tag("count"));
	for(unsigned i=0; i<2; ++i)
		EXPECT_EQ("Params", error_text<incomplete_uniform_block>([&]{ data.apply(named, state, 0); })) << i;
	data.uniform(Tag("count"), 3);
	data.uniform(Tag("scale"), 6.0f);
	bind(named, data);
	EXPECT_EQ(vector<float>{ 6.0f }, floats_at(named, 0, "scale", 1));
}

TEST_F(ProgramDataTest, BlockWithoutValuesIsLeftToOthers)
{
	GlslProgram program(vertex_with(params_block+extra_block, params_sum+"+"+extra_sum), plain_fragment);
	ProgramData params;
	fill_params(params, 1.0f);
	ProgramData extra;
	fill_extra(extra);

	state.set_shader_program(&program);
	params.apply(program, state, 0);
	extra.apply(program, state, 0);
	state.apply();
	// Each store binds only its own block, from its own buffer.
	EXPECT_NE(binding(0).buffer, binding(1).buffer);
	EXPECT_EQ(vector<float>{ 4.0f }, floats_at(program, 0, "scale", 1));
	EXPECT_EQ(vector<float>{ 0.125f }, floats_at(program, 1, "fade", 1));
}

TEST_F(ProgramDataTest, LargeBlock)
{
	string members;
	string sum = "0.0";
	for(unsigned i=0; i<20; ++i)
	{
		members += "float m"+to_string(i)+"; ";
		sum += "+m"+to_string(i);
	}
	GlslProgram program(vertex_with("layout(shared, binding=2) uniform Large { "+members+"};\n", sum), plain_fragment);

	ProgramData data;
	// Backwards, so that record order and member order differ.
	for(unsigned i=20; i-->0; )
		data.uniform(Tag("m"+to_string(i)), i*1.5f);
	bind(program, data);
	for(unsigned i=0; i<20; ++i)
		EXPECT_EQ(vector<float>{ i*1.5f }, floats_at(program, 2, ("m"+to_string(i)).c_str(), 1)) << i;
}

TEST_F(ProgramDataTest, NewNamedBlockReplacesTheBuffer)
{
	GlslProgram small(vertex_with(params_block, params_sum), plain_fragment);
	GlslProgram both(vertex_with(params_block+extra_block, params_sum+"+"+extra_sum), plain_fragment);

	ProgramData data;
	fill_params(data, 1.0f);
	fill_extra(data);
	bind(small, data);
	const Binding before = binding(0);
	EXPECT_EQ(driver_block_size(small, "Params"), buffer_size(before.buffer));

	bind(both, data);
	const Binding after = binding(0);
	const Binding extra = binding(1);
	EXPECT_NE(before.buffer, after.buffer);
	EXPECT_EQ(after.buffer, extra.buffer);
	EXPECT_EQ(extra.start+extra.size, buffer_size(after.buffer));
	// Everything is uploaded again into the new buffer.
	EXPECT_EQ((vector<float>{ 1, 2, 3 }), floats_at(both, 0, "direction", 3));
	EXPECT_EQ((vector<float>{ 0.25f, 0.5f, 0.75f, 1.0f }), floats_at(both, 1, "tint", 4));

	// The first program still binds its block, now from the new buffer.
	bind(small, data);
	EXPECT_EQ(after.buffer, binding(0).buffer);
}

TEST_F(ProgramDataTest, UnusedChangeStaysPending)
{
	GlslProgram program(vertex_with(params_block, params_sum), plain_fragment);
	ProgramData data;
	fill_params(data, 1.0f);
	fill_extra(data);
	bind(program, data);
	EXPECT_EQ(0u, data.get_change_mask());

	data.uniform(Tag("fade"), 0.75f);
	const uint32_t pending = data.get_change_mask();
	bind(program, data);
	EXPECT_EQ(pending, data.get_change_mask());

	GlslProgram both(vertex_with(params_block+extra_block, params_sum+"+"+extra_sum), plain_fragment);
	bind(both, data);
	EXPECT_EQ(0u, data.get_change_mask());
	EXPECT_EQ(vector<float>{ 0.75f }, floats_at(both, 1, "fade", 1));
}

TEST_F(ProgramDataTest, SamplersAreNotValues)
{
	GlslProgram program(vertex_with("", "0.0"),
		"#version 450 core\nlayout(binding=3) uniform sampler2D tex;\nuniform vec4 tint;\nout vec4 color;\n"
		"void main() { color = texture(tex, vec2(0.5))*tint; }\n");

	// Stored without a reference program, a sampler's value never reaches the program.
	ProgramData loose;
	loose.uniform(Tag("tex"), 5);
	loose.uniform(Tag("tint"), 1.0f, 1.0f, 1.0f, 1.0f);
	bind(program, loose);
	GLint unit = -1;
	gl().get_uniform_int(program.get_id(), program.get_uniform_location("tex"), &unit);
	EXPECT_EQ(3, unit);

	// With one, the setters refuse samplers and names the program lacks.
	ProgramData checked(&program);
	EXPECT_EQ("ProgramData::uniform", error_text<invalid_operation>([&]{ checked.uniform(Tag("tex"), 5); }));
	EXPECT_THROW(checked.uniform(Tag("missing"), 1.0f), Qor::key_error);
	EXPECT_TRUE(checked.get_uniform_tags().empty());
	checked.uniform(Tag("tint"), 0.5f, 0.5f, 0.5f, 0.5f);
	EXPECT_EQ(1u, checked.get_uniform_tags().size());
}

TEST_F(ProgramDataTest, QuadTakesItsColourFromABlock)
{
	GlslProgram program(
		"#version 450 core\nlayout(location=0) in vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n",
		"#version 450 core\nlayout(std140, binding=4) uniform Surface { float pad; vec4 surface_color; };\n"
		"out vec4 color;\nvoid main() { color = surface_color+vec4(pad); }\n");
	make_target(FrameFormat(COLOR_ATTACHMENT));
	auto quad = QorTest::make_quad(-1.0f, -1.0f, 1.0f, 1.0f);

	ProgramData data;
	data.uniform(Tag("pad"), 0.0f);
	data.uniform(Tag("surface_color"), 0.2f, 0.4f, 0.6f, 1.0f);
	state.set_shader_program(&program);
	data.apply(program, state, 0);
	draw(*quad);
	EXPECT_EQ((QorTest::Pixel{ 51, 102, 153, 255 }), read_pixel(8, 8));
}

// Row-major matrices are stored row after row, so the values, given column
// after column, land transposed, and the members after them where the
// block's rule puts them; the same on our GLSL and our SPIR-V.
TEST_F(ProgramDataTest, RowMajorMembersLandOnBothRoads)
{
	const char source[] = R"(#pragma QOR stage(vertex)
layout(location=0) in vec3 vertex;
void main() { gl_Position = vec4(vertex, 1.0); }
#pragma QOR stage(fragment)
layout(std140, binding=4) uniform Surface { float pad; layout(row_major) mat3x2 r; layout(row_major) mat2x3 q[2]; vec4 after; layout(row_major) mat4x2 tail; };
out vec4 color;
void main() { color = vec4(r[2].y, r[1].x+pad, q[1][1].z, after.y+tail[3].y); }
)";
	GlslModule glsl;
	glsl.set_source(source);
	SpirVModule spirv;
	if(GL_ARB_gl_spirv)
		spirv.set_source(source);
	const Module* modules[] = { &glsl, (GL_ARB_gl_spirv ? &spirv : nullptr) };
	make_target(FrameFormat(COLOR_ATTACHMENT));
	auto quad = QorTest::make_quad(-1.0f, -1.0f, 1.0f, 1.0f);
	// The SPIR-V road reads from our decorations what the driver reports on the GLSL road.
	string driver_layout;
	for(const Module* module: modules)
	{
		if(!module)
			continue;
		SCOPED_TRACE(module==&glsl ? "GLSL" : "SPIR-V");
		Program program(*module, { });
		string layout;
		for(const char* name: { "pad", "r", "q", "after", "tail" })
		{
			const ReflectData::UniformInfo& u = program.get_uniform_info(Tag(name));
			layout += Qor::format("%s offset %d array stride %d matrix stride %d%s size %d\n", name, u.offset,
				(u.array_size>1 ? u.array_stride : 0), u.matrix_stride, (u.row_major ? " row-major" : ""), u.block->data_size);
		}
		if(module==&glsl)
			driver_layout = layout;
		else
			EXPECT_EQ(driver_layout, layout);

		ProgramData data;
		data.uniform(Tag("pad"), 0.0f);
		const float r[6] = { 0.1f, 0.9f, 0.4f, 0.3f, 0.7f, 0.6f };
		data.uniform_matrix3x2(Tag("r"), r);
		const float q[12] = { 0.05f, 0.15f, 0.25f, 0.35f, 0.45f, 0.55f, 0.65f, 0.75f, 0.85f, 0.95f, 0.5f, 0.2f };
		data.uniform_matrix2x3_array(Tag("q"), 2, q);
		data.uniform(Tag("after"), 0.3f, 0.8f, 0.9f, 1.0f);
		const float tail[8] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
		data.uniform_matrix4x2(Tag("tail"), tail);
		state.set_shader_program(&program);
		data.apply(program, state, 0);
		draw(*quad);
		EXPECT_EQ((QorTest::Pixel{ 153, 102, 51, 204 }), read_pixel(8, 8));
	}
}
