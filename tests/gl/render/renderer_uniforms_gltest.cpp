// What the renderer hands shaders: the model and normal matrices, the camera's matrices and program data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <gtest/gtest.h>
#include "core/io/memory.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/pipeline/sampler.h"
#include "gl/pipeline/spirv_module.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/depth_test.h"
#include "gl/render/camera.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/render_target.h"
#include "gl/sl/compiler.h"
#include "tests/gl/pipeline/gl_call_log.h"
#include "tests/gl/pipeline/spirv_fixtures.h"
#include "tests/gl/render/render_fixture.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor::GL;
using QorTest::GLCallLog;
using QorTest::Rgba;
using Calls = std::vector<std::string>;

namespace {

using RendererUniformsTest = QorTest::RenderTest;

// A 64x64 target with depth, cleared, in a begun frame of the test's renderer.
struct Frame
{
	Renderer& renderer;
	RenderTarget target{ 64, 64, (FrameFormat(COLOR_ATTACHMENT), DEPTH_ATTACHMENT) };

	Frame(Renderer& r, float clear_depth = 1.0f):
		renderer(r)
	{
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(clear_depth) };
		renderer.clear(values);
	}

	~Frame() { renderer.end(); }
};

} // namespace

TEST_F(RendererUniformsTest, CameraMapsTheClipRangeToTheDepthRange)
{
	auto program = QorTest::make_program(
		"  pos = vertex;\n  vec4 p = clip_eye_matrix*eye_world_matrix*world_obj_matrix*vec4(vertex, 1.0);\n"
		// GL clips depth from -w to w; the engine's shaders are converted likewise.
		"  gl_Position = vec4(p.xy, 2.0*p.z-p.w, p.w);\n",
		"  frag_color = vec4(1.0);\n");
	// Small squares on the near plane (left of the centre) and on the far plane (right of it).
	Mesh squares(VERTEX3);
	{
		MeshBuilder builder(squares);
		const float near_z = -0.1f;
		const float far_z = -10.0f;
		for(float z: { near_z, far_z })
		{
			float s = -z*0.01f;
			float x = (z==near_z ? -2 : 2)*s;
			builder.begin(TRIANGLE_STRIP);
			builder.vertex(x-s, -s, z);
			builder.vertex(x+s, -s, z);
			builder.vertex(x-s, s, z);
			builder.vertex(x+s, s, z);
			builder.end();
		}
	}
	Camera camera;
	camera.set_aspect_ratio(1);
	DepthTest always(ALWAYS, true);
	{
		Frame frame(renderer, 0.5f);
		renderer.set_camera(camera);
		renderer.set_shader_program(program.get());
		renderer.set_depth_test(&always);
		// Rounding may put a vertex on the far plane just beyond it; clamping keeps its fragments.
		glEnable(GL_DEPTH_CLAMP);
		squares.draw(renderer);
		glDisable(GL_DEPTH_CLAMP);
		// 0.01 of the depth at 45 degrees is 0.024 of the half height: 0.77 pixels from the centre at x = +-1.55.
		EXPECT_NEAR(0.0f, QorTest::read_depth(frame.target.get_framebuffer(), 31-1, 32), 1e-6);
		EXPECT_NEAR(1.0f, QorTest::read_depth(frame.target.get_framebuffer(), 32+1, 32), 1e-6);
	}
}

TEST_F(RendererUniformsTest, NormalMatrixIsTheInverseTranspose)
{
	// The normal matrix's first column, scaled into colours.
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = vec4(world_obj_normal_matrix[0]*0.5, 1.0);\n", { }, QorTest::object_block);
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	Frame frame(renderer);
	renderer.set_shader_program(program.get());
	renderer.set_matrix(Matrix::scaling(Vector3(2, 1, 1)));
	quad->draw(renderer);
	// 0.5 * 0.5 = 0.25 of 255.
	EXPECT_EQ((Rgba{ 64, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
	// Setting a camera puts the model matrix back to the identity.
	Camera camera;
	renderer.set_camera(camera);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 128, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
}

TEST_F(RendererUniformsTest, ChangedDataOfAPoppedStateIsAppliedAgain)
{
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = tint;\n", { }, "uniform vec4 tint;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData tint;
	tint.uniform(Tag("tint"), 1.0f, 0.0f, 0.0f, 1.0f);
	Frame frame(renderer);
	const Framebuffer& fb = frame.target.get_framebuffer();
	renderer.set_shader_program(program.get());
	for(int round=0; round<2; ++round)
	{
		renderer.push_state();
		renderer.add_shader_data(tint);
		quad->draw(renderer);
		renderer.pop_state();
		EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(fb, 5, 5)) << round;
	}
	tint.uniform(Tag("tint"), 0.0f, 1.0f, 0.0f, 1.0f);
	renderer.push_state();
	renderer.add_shader_data(tint);
	quad->draw(renderer);
	renderer.pop_state();
	EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), QorTest::read_pixel(fb, 5, 5));
}

TEST_F(RendererUniformsTest, LooseUniformsComeFromEveryProgramData)
{
	// Both stores fill the program's default block; each must keep the members the other lacks,
	// and the later one wins where both have a value.
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = vec4(vertex, 1.0);\n",
		"  frag_color = red+green+alpha;\n", { }, "uniform vec4 red;\nuniform vec4 green;\nuniform vec4 alpha;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData first;
	first.uniform(Tag("red"), 1.0f, 0.0f, 0.0f, 0.0f);
	first.uniform(Tag("alpha"), 0.0f, 0.0f, 1.0f, 1.0f);
	ProgramData second;
	second.uniform(Tag("green"), 0.0f, 1.0f, 0.0f, 0.0f);
	second.uniform(Tag("alpha"), 0.0f, 0.0f, 0.0f, 1.0f);
	Frame frame(renderer);
	renderer.set_shader_program(program.get());
	renderer.add_shader_data(first);
	renderer.add_shader_data(second);
	quad->draw(renderer);
	EXPECT_EQ((Rgba{ 255, 255, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
}

TEST_F(RendererUniformsTest, UnchangedStateReachesGLOnce)
{
	GLCallLog::wrap_upload_slots();
	auto program = QorTest::make_program("  pos = vertex;\n  gl_Position = world_obj_matrix*vec4(vertex, 1.0);\n",
		"  frag_color = tint;\n", { }, "uniform vec4 tint;\n");
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	ProgramData tint;
	tint.uniform(Tag("tint"), 1.0f, 0.0f, 0.0f, 1.0f);
	Camera camera;
	Frame frame(renderer);
	renderer.set_camera(camera);
	renderer.set_shader_program(program.get(), &tint);
	quad->draw(renderer);

	// The same draw again sends only the draw.
	GLCallLog::start();
	quad->draw(renderer);
	EXPECT_EQ(Calls{ "glDrawElements" }, GLCallLog::stop());

	// A new model matrix is uploaded and the program stays.
	const ClearValue values[2] = { ClearValue(Color(0, 0, 0, 1)), ClearValue(1.0f) };
	renderer.clear(values);
	renderer.set_matrix(Matrix::translation(Vector3(0.5f, 0, 0)));
	GLCallLog::start();
	quad->draw(renderer);
	Calls calls = GLCallLog::stop();
	EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "glUseProgram"));
	EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "glNamedBufferSubData")) << calls.size();
	EXPECT_EQ("glDrawElements", calls.back());
	EXPECT_EQ((Rgba{ 0, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
	EXPECT_EQ((Rgba{ 255, 0, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 60, 5));
}

namespace {

/* Every form of uniform a program may declare, set through program data by
the names a user writes and drawn on each road: a helper that every stage
calls compares each element with the value set, and the fragment stage
writes each stage's mask of mismatches as the bytes of a pixel. */

enum UniformRoad
{
	GLSL_ROAD,
	SPIRV_ROAD,
	UNOPTIMISED_SPIRV_ROAD
};

const char* const uniform_road_names[] = { "Glsl", "SpirV", "UnoptimisedSpirV" };

std::unique_ptr<Module> make_module(const std::string& text, UniformRoad road)
{
	if(road==GLSL_ROAD)
	{
		auto module = std::make_unique<GlslModule>();
		module->set_source(text);
		return module;
	}
	auto module = std::make_unique<SpirVModule>();
	if(road==SPIRV_ROAD)
	{
		module->set_source(text);
		return module;
	}
	SL::Compiler compiler(Module::get_compiler_features());
	SL::CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.set_source(text, "<string>");
	compiler.compile(SL::Compiler::SPIRV);
	const std::vector<std::uint32_t>& words = compiler.get_combined_spirv();
	Qor::IO::Memory io(reinterpret_cast<const char*>(words.data()), words.size()*4);
	module->load_code(io);
	return module;
}

// One uniform (or block member) as the shader reads it; the engine's name differs only for named blocks.
struct Leaf
{
	std::string name;
	DataType type;
	unsigned count;
};

struct FormRow
{
	const char* title;
	std::string declarations;
	std::vector<Leaf> leaves;
	// A named block's instance, read in the shader, and its block name, set through the engine.
	std::string instance;
	std::string block;
	// Why the SPIR-V roads are skipped: a fault another change mends, or the driver's.
	const char* spirv_skip;
	// The stages that read the uniforms: bit 0 vertex, 1 geometry, 2 fragment.
	unsigned stages = 7;
};

std::vector<Leaf> inner_leaves(const std::string& prefix)
{
	return { { prefix+"t", FLOAT, 1 }, { prefix+"u", INT_VEC2, 2 }, { prefix+"m", FLOAT_MAT2x3, 1 } };
}

std::vector<Leaf> outer_leaves(const std::string& prefix)
{
	std::vector<Leaf> leaves = { { prefix+"a", FLOAT_VEC2, 1 }, { prefix+"b", FLOAT, 2 } };
	for(const std::string& p: { prefix+"c.", prefix+"d[0].", prefix+"d[1]." })
		for(const Leaf& l: inner_leaves(p))
			leaves.push_back(l);
	leaves.push_back({ prefix+"e", UNSIGNED_INT_VEC3, 1 });
	return leaves;
}

std::vector<Leaf> join(std::vector<Leaf> a, const std::vector<Leaf>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::vector<Leaf> struct_array_leaves()
{
	return join(join(inner_leaves("si[0]."), inner_leaves("si[1].")), join(outer_leaves("sa[0]."), outer_leaves("sa[1].")));
}

const char struct_fault[] = "Mesa 22.3 through SPIR-V: a loose struct uniform that two stages read reads zeros in the "
	"later stage (glslang's SPIR-V too)";

const char structs[] = "struct Inner { float t; ivec2 u[2]; mat2x3 m; };\n"
	"struct Outer { vec2 a; float b[2]; Inner c; Inner d[2]; uvec3 e; };\n";

const FormRow form_rows[] =
{
	{ "ScalarsAndVectors", "uniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;\n"
		"uniform int i; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;\n"
		"uniform uint u; uniform uvec2 u2; uniform uvec3 u3; uniform uvec4 u4;\n",
		{ { "f", FLOAT, 1 }, { "v2", FLOAT_VEC2, 1 }, { "v3", FLOAT_VEC3, 1 }, { "v4", FLOAT_VEC4, 1 },
			{ "i", INT, 1 }, { "i2", INT_VEC2, 1 }, { "i3", INT_VEC3, 1 }, { "i4", INT_VEC4, 1 },
			{ "u", UNSIGNED_INT, 1 }, { "u2", UNSIGNED_INT_VEC2, 1 }, { "u3", UNSIGNED_INT_VEC3, 1 },
			{ "u4", UNSIGNED_INT_VEC4, 1 } }, "", "", nullptr },
	{ "Matrices", "uniform mat2 m2; uniform mat3 m3; uniform mat4 m4; uniform mat2x3 m23; uniform mat3x2 m32;\n"
		"uniform mat2x4 m24; uniform mat4x2 m42; uniform mat3x4 m34; uniform mat4x3 m43;\n",
		{ { "m2", FLOAT_MAT2, 1 }, { "m3", FLOAT_MAT3, 1 }, { "m4", FLOAT_MAT4, 1 }, { "m23", FLOAT_MAT2x3, 1 },
			{ "m32", FLOAT_MAT3x2, 1 }, { "m24", FLOAT_MAT2x4, 1 }, { "m42", FLOAT_MAT4x2, 1 },
			{ "m34", FLOAT_MAT3x4, 1 }, { "m43", FLOAT_MAT4x3, 1 } }, "", "", nullptr },
	{ "Arrays", "uniform float fa[3]; uniform vec3 va[2]; uniform ivec4 ia[2]; uniform uint ua[2];\n"
		"uniform mat3x2 ma[2]; uniform mat4 m4a[2];\n",
		{ { "fa", FLOAT, 3 }, { "va", FLOAT_VEC3, 2 }, { "ia", INT_VEC4, 2 }, { "ua", UNSIGNED_INT, 2 },
			{ "ma", FLOAT_MAT3x2, 2 }, { "m4a", FLOAT_MAT4, 2 } }, "", "", nullptr },
	{ "Structs", std::string(structs)+"uniform Outer so; uniform float after;\n",
		join(outer_leaves("so."), { { "after", FLOAT, 1 } }), "", "", struct_fault },
	{ "ArraysOfStructs", std::string(structs)+"uniform Inner si[2]; uniform Outer sa[2];\n", struct_array_leaves(),
		"", "", struct_fault },
	// Read by one stage each, the SPIR-V roads read them right.
	{ "StructsInVertexStage", std::string(structs)+"uniform Inner si[2]; uniform Outer sa[2];\n", struct_array_leaves(),
		"", "", nullptr, 1 },
	{ "StructsInGeometryStage", std::string(structs)+"uniform Inner si[2]; uniform Outer sa[2];\n", struct_array_leaves(),
		"", "", nullptr, 2 },
	{ "StructsInFragmentStage", std::string(structs)+"uniform Inner si[2]; uniform Outer sa[2];\n", struct_array_leaves(),
		"", "", nullptr, 4 },
	{ "NamedBlock", std::string(structs)+"layout(std140) uniform Named { vec4 a; Inner s; float arr[3]; mat3 m3; "
		"Inner sa[2]; ivec3 iv; uint last; } named;\n",
		join(join({ { "named.a", FLOAT_VEC4, 1 } }, inner_leaves("named.s.")), join(join({ { "named.arr", FLOAT, 3 },
			{ "named.m3", FLOAT_MAT3, 1 } }, join(inner_leaves("named.sa[0]."), inner_leaves("named.sa[1]."))),
			{ { "named.iv", INT_VEC3, 1 }, { "named.last", UNSIGNED_INT, 1 } })), "named", "Named", nullptr },
	{ "UnnamedBlock", std::string(structs)+"layout(std140) uniform Plain { float p_f; vec2 p_arr[2]; Outer p_s; "
		"mat4x3 p_m; uvec2 p_u; };\n",
		join({ { "p_f", FLOAT, 1 }, { "p_arr", FLOAT_VEC2, 2 } }, join(outer_leaves("p_s."),
			{ { "p_m", FLOAT_MAT4x3, 1 }, { "p_u", UNSIGNED_INT_VEC2, 1 } })), "", "", nullptr },
	{ "RowMajorBlock", "layout(std140) uniform Rows { float r_a; layout(row_major) mat3 r_m3; "
		"layout(row_major) mat4 r_m4[2]; vec3 r_after; } rows;\n"
		"layout(std140) uniform Across { layout(row_major) mat2 x_m2; vec2 x_after; };\n",
		{ { "rows.r_a", FLOAT, 1 }, { "rows.r_m3", FLOAT_MAT3, 1 }, { "rows.r_m4", FLOAT_MAT4, 2 },
			{ "rows.r_after", FLOAT_VEC3, 1 }, { "x_m2", FLOAT_MAT2, 1 }, { "x_after", FLOAT_VEC2, 1 } },
		"rows", "Rows", nullptr },
	{ "RowMajorNonSquareBlock", "layout(std140) uniform Skew { float k_a; layout(row_major) mat3x2 k_r; vec4 k_after; "
		"layout(row_major) mat2x4 k_ra[2]; float k_end; } skew;\n",
		{ { "skew.k_a", FLOAT, 1 }, { "skew.k_r", FLOAT_MAT3x2, 1 }, { "skew.k_after", FLOAT_VEC4, 1 },
			{ "skew.k_ra", FLOAT_MAT2x4, 2 }, { "skew.k_end", FLOAT, 1 } }, "skew", "Skew", nullptr },
};

std::string glsl_type(DataType type)
{
	const unsigned columns = get_type_columns(type);
	const unsigned rows = get_type_rows(type);
	if(columns>1)
		return (columns==rows ? "mat"+std::to_string(columns) : "mat"+std::to_string(columns)+"x"+std::to_string(rows));
	const char* scalar = (is_float(type) ? "float" : is_signed(type) ? "int" : "uint");
	const char* vector = (is_float(type) ? "vec" : is_signed(type) ? "ivec" : "uvec");
	return (rows==1 ? std::string(scalar) : vector+std::to_string(rows));
}

unsigned n_components(DataType type)
{
	return get_type_rows(type)*get_type_columns(type);
}

// Distinct per component: floats k+0.25, ints -k, uints 1000+k.
struct FormValues
{
	std::vector<std::vector<std::uint32_t>> words;

	explicit FormValues(const std::vector<Leaf>& leaves)
	{
		unsigned k = 1;
		for(const Leaf& l: leaves)
		{
			words.emplace_back();
			for(unsigned i=0; i<l.count*n_components(l.type); ++i, ++k)
			{
				std::uint32_t w;
				if(is_float(l.type))
				{
					const float f = k+0.25f;
					std::memcpy(&w, &f, 4);
				}
				else
					w = (is_signed(l.type) ? static_cast<std::uint32_t>(-static_cast<int>(k)) : 1000+k);
				words.back().push_back(w);
			}
		}
	}
};

std::string literal(DataType type, std::uint32_t w)
{
	if(is_float(type))
	{
		float f;
		std::memcpy(&f, &w, 4);
		char text[32];
		std::snprintf(text, sizeof(text), "%.2f", f);
		return text;
	}
	if(is_signed(type))
		return std::to_string(static_cast<int>(w));
	return std::to_string(w)+"u";
}

std::string form_module(const FormRow& row, const FormValues& values)
{
	auto read_in = [&row](unsigned stage){ return std::string(row.stages&(1<<stage) ? "failures()" : "uvec4(0u)"); };
	std::string checks;
	unsigned bit = 0;
	for(std::size_t j=0; j<row.leaves.size(); ++j)
	{
		const Leaf& l = row.leaves[j];
		const unsigned n = n_components(l.type);
		for(unsigned e=0; e<l.count; ++e, ++bit)
		{
			std::string value = glsl_type(l.type)+"(";
			for(unsigned c=0; c<n; ++c)
				value += (c ? ", " : "")+literal(l.type, values.words[j][e*n+c]);
			const std::string element = l.name+(l.count>1 ? "["+std::to_string(e)+"]" : "");
			checks += "  if("+element+"!="+value+")) bad["+std::to_string(bit/32)+"] |= "+std::to_string(1u<<(bit%32))+"u;\n";
		}
	}
	if(bit>128)
		throw std::logic_error("a row of more than 128 elements");
	return row.declarations+"uvec4 failures()\n{\n  uvec4 bad = uvec4(0u);\n"+checks+"  return bad;\n}\n"
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"layout(location=0) flat out uvec4 vs_fail;\n"
		"void main() { vs_fail = "+read_in(0)+"; gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(geometry)\n"
		"layout(triangles) in;\n"
		"layout(triangle_strip, max_vertices=3) out;\n"
		"layout(location=0) flat in uvec4 vs_fail[];\n"
		"layout(location=0) flat out uvec4 vs_seen;\n"
		"layout(location=1) flat out uvec4 gs_fail;\n"
		"void main()\n{\n  for(int vtx=0; vtx<3; ++vtx)\n  {\n"
		"    gl_Position = gl_in[vtx].gl_Position;\n    vs_seen = vs_fail[vtx];\n    gs_fail = "+read_in(1)+";\n    EmitVertex();\n"
		"  }\n}\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) flat in uvec4 vs_seen;\n"
		"layout(location=1) flat in uvec4 gs_fail;\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main()\n{\n  int x = int(gl_FragCoord.x)%12;\n  uvec4 fs_fail = "+read_in(2)+";\n"
		"  uint w = (x<4 ? vs_seen[x] : x<8 ? gs_fail[x-4] : fs_fail[x-8]);\n"
		"  frag_color = vec4(uvec4(w, w>>8, w>>16, w>>24)&255u)/255.0;\n}\n";
}

std::string engine_name(const FormRow& row, const std::string& name)
{
	if(!row.instance.empty() && !name.compare(0, row.instance.size()+1, row.instance+"."))
		return row.block+name.substr(row.instance.size());
	return name;
}

// What a program's reflection says of a uniform, for comparing the roads.
std::string describe(const ReflectData::UniformInfo& u)
{
	return u.name+" type "+std::to_string(u.type)+" size "+std::to_string(u.array_size)+" location "+
		std::to_string(u.location)+(u.block && u.block->binding>=0 ? " offset "+std::to_string(u.offset)+
		" stride "+std::to_string(u.array_stride)+"/"+std::to_string(u.matrix_stride)+(u.row_major ? " by rows" : "") : "");
}

std::vector<std::string> describe_values(const Program& program)
{
	std::vector<std::string> lines;
	for(const ReflectData::UniformInfo& u: program.get_reflect_data().uniforms)
		if(!is_image(u.type))
			lines.push_back(describe(u));
	std::sort(lines.begin(), lines.end());
	return lines;
}

class UniformFormsTest: public QorTest::RenderTest, public testing::WithParamInterface<std::tuple<std::size_t, UniformRoad>>
{ };

} // namespace

TEST_P(UniformFormsTest, EveryElementReadsWhatWasSet)
{
	const FormRow& row = form_rows[std::get<0>(GetParam())];
	const UniformRoad road = std::get<1>(GetParam());
	if(road!=GLSL_ROAD && row.spirv_skip)
		GTEST_SKIP() << row.spirv_skip;
	const FormValues values(row.leaves);
	const std::string text = form_module(row, values);
	SCOPED_TRACE(text);
	std::unique_ptr<Module> module = make_module(text, road);
	Program program(*module, { });

	// The engine knows every element by the name the driver gives it through our GLSL.
	if(road!=GLSL_ROAD)
	{
		std::unique_ptr<Module> glsl = make_module(text, GLSL_ROAD);
		Program reference(*glsl, { });
		EXPECT_EQ(describe_values(reference), describe_values(program));
	}

	// Checked against the program: a name it lacks throws.
	ProgramData data(&program);
	for(std::size_t j=0; j<row.leaves.size(); ++j)
	{
		const Leaf& l = row.leaves[j];
		data.add_uniform(Tag(engine_name(row, l.name)), l.type, l.count, values.words[j].data());
	}

	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	Frame frame(renderer);
	renderer.set_shader_program(&program, &data);
	quad->draw(renderer);
	const char* stages[] = { "vertex", "geometry", "fragment" };
	for(unsigned x=0; x<12; ++x)
	{
		const QorTest::Rgba p = QorTest::read_pixel(frame.target.get_framebuffer(), x, 3);
		const std::uint32_t mask = p[0]|(p[1]<<8)|(p[2]<<16)|(static_cast<std::uint32_t>(p[3])<<24);
		// Name the elements whose check failed.
		std::string wrong;
		unsigned bit = 0;
		for(const Leaf& l: row.leaves)
			for(unsigned e=0; e<l.count; ++e, ++bit)
				if(bit/32==x%4 && (mask>>(bit%32)&1))
					wrong += " "+l.name+(l.count>1 ? "["+std::to_string(e)+"]" : "");
		EXPECT_EQ(0U, mask) << stages[x/4] << " stage reads wrong:" << wrong;
	}
}

INSTANTIATE_TEST_SUITE_P(Forms, UniformFormsTest,
	testing::Combine(testing::Range<std::size_t>(0, sizeof(form_rows)/sizeof(form_rows[0])),
		testing::Values(GLSL_ROAD, SPIRV_ROAD, UNOPTIMISED_SPIRV_ROAD)),
	[](const testing::TestParamInfo<std::tuple<std::size_t, UniformRoad>>& info){
		return std::string(form_rows[std::get<0>(info.param)].title)+uniform_road_names[std::get<1>(info.param)];
	});

namespace {

/* An int that no function reads (or that the driver finds it need not
read) beside samplers: the driver drops it, and gives each sampler without
a location of its own one it finds free.  A location written on a sampler
must not cost it its unit. */
const char unread_module[] =
	"uniform int unread;\n"
	"uniform int folded;\n"
	"uniform sampler2D tex;\n"
	"layout(location=9) uniform sampler2D other;\n"
	"uniform vec4 tint;\n"
	"#pragma QOR stage(vertex)\n"
	"layout(location=0) in vec3 vertex;\n"
	"void main() { gl_Position = vec4(vertex, 1.0); }\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main() { frag_color = texture(tex, vec2(0.5))*tint+texture(other, vec2(0.5))*float(folded&0)+"
	"texture(other, vec2(0.5)).bgra; }\n";

// glslang's SPIR-V for OpenGL of the same, whose samplers have no location.
const char unread_vertex[] = "#version 450\nlayout(location=0) in vec3 vertex;\n"
	"void main() { gl_Position = vec4(vertex, 1.0); }\n";
const char unread_fragment[] = "#version 450\n"
	"layout(location=0) uniform int unread;\n"
	"layout(location=1) uniform int folded;\n"
	"layout(binding=3) uniform sampler2D tex;\n"
	"layout(binding=4) uniform sampler2D other;\n"
	"layout(location=2) uniform vec4 tint;\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main() { frag_color = texture(tex, vec2(0.5))*tint+texture(other, vec2(0.5))*float(folded&0)+"
	"texture(other, vec2(0.5)).bgra; }\n";

class UnreadUniformTest: public QorTest::RenderTest, public testing::WithParamInterface<int>
{ };

} // namespace

TEST_P(UnreadUniformTest, LeavesTheSamplersUnits)
{
	std::unique_ptr<Module> module;
	if(GetParam()<3)
		module = make_module(unread_module, static_cast<UniformRoad>(GetParam()));
	else
		module = load_module(link_spirv({ glslang_spirv(unread_vertex, ".vert", GLSLANG_OPENGL),
			glslang_spirv(unread_fragment, ".frag", GLSLANG_OPENGL) }));
	Program program(*module, { });

	/* The driver drops the unread int and may give its location to a sampler
	it places itself: the engine must not set the int there. */
	ProgramData data;
	data.uniform(Tag("unread"), 5);
	data.uniform(Tag("folded"), 6);
	data.uniform(Tag("tint"), 1.0f, 1.0f, 1.0f, 1.0f);
	auto green = QorTest::make_texture(0, 255, 0);
	// Read as red.
	auto blue = QorTest::make_texture(0, 0, 255);
	Sampler sampler;
	sampler.set_filter(NEAREST);
	sampler.refresh();
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	Frame frame(renderer);
	renderer.set_shader_program(&program, &data);
	renderer.set_texture(Tag("tex"), green.get(), &sampler);
	renderer.set_texture(Tag("other"), blue.get(), &sampler);
	quad->draw(renderer);
	EXPECT_EQ((QorTest::Rgba{ 255, 255, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
}

INSTANTIATE_TEST_SUITE_P(Roads, UnreadUniformTest, testing::Range(0, 4),
	[](const testing::TestParamInfo<int>& info){
		return std::string(info.param<3 ? uniform_road_names[info.param] : "GlslangSpirV");
	});

// One store fills a block that one program lays out row by row and another column by column.
TEST_F(RendererUniformsTest, BlockOfRowMajorAndColumnMajorPrograms)
{
	const std::string stages = "#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main() { gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = (m==mat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0) && after==10.0 ? vec4(0.0, 1.0, 0.0, 1.0) : "
		"vec4(1.0, 0.0, 0.0, 1.0)); }\n";
	const char* blocks[] = { "layout(std140) uniform M { layout(row_major) mat3 m; float after; };\n",
		"layout(std140) uniform M { mat3 m; float after; };\n" };
	ProgramData data;
	const float m[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	data.uniform_matrix3(Tag("m"), m);
	data.uniform(Tag("after"), 10.0f);
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	for(UniformRoad road: { GLSL_ROAD, SPIRV_ROAD })
	{
		SCOPED_TRACE(uniform_road_names[road]);
		std::unique_ptr<Module> modules[2];
		std::unique_ptr<Program> programs[2];
		for(unsigned i=0; i<2; ++i)
		{
			modules[i] = make_module(blocks[i]+stages, road);
			programs[i] = std::make_unique<Program>(*modules[i], std::map<std::string, int>());
		}
		Frame frame(renderer);
		for(unsigned i=0; i<2; ++i)
		{
			renderer.set_shader_program(programs[i].get(), &data);
			quad->draw(renderer);
			EXPECT_EQ((Rgba{ 0, 255, 0, 255 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5)) << blocks[i];
		}
	}
}

// Two blocks of the same members are set apart by their names on every road.
TEST_F(RendererUniformsTest, BlocksOfTheSameMembersKeepTheirOwnValues)
{
	const std::string text = "layout(std140) uniform UB3 { ivec4 m0; } ub4;\n"
		"layout(std140) uniform UB5 { ivec4 m0; } ub6;\n"
		"#pragma QOR stage(vertex)\n"
		"layout(location=0) in vec3 vertex;\n"
		"void main() { gl_Position = vec4(vertex, 1.0); }\n"
		"#pragma QOR stage(fragment)\n"
		"layout(location=0) out vec4 frag_color;\n"
		"void main() { frag_color = vec4(ivec4(ub4.m0.x, ub6.m0.x, ub4.m0.w, ub6.m0.w))/255.0; }\n";
	ProgramData data;
	data.uniform(Tag("UB3.m0"), 10, 0, 0, 255);
	data.uniform(Tag("UB5.m0"), 200, 0, 0, 128);
	auto quad = QorTest::make_rect(-1, -1, 1, 1);
	for(UniformRoad road: { GLSL_ROAD, SPIRV_ROAD, UNOPTIMISED_SPIRV_ROAD })
	{
		SCOPED_TRACE(uniform_road_names[road]);
		std::unique_ptr<Module> module = make_module(text, road);
		Program program(*module, std::map<std::string, int>());
		Frame frame(renderer);
		renderer.set_shader_program(&program, &data);
		quad->draw(renderer);
		EXPECT_EQ((Rgba{ 10, 200, 255, 128 }), QorTest::read_pixel(frame.target.get_framebuffer(), 5, 5));
	}
}
