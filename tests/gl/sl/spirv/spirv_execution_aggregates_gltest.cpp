// Execution cases of aggregates: alias constructors, and struct arrays laid
// out by the rule of the block that holds them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "gl/extensions/arb_program_interface_query.h"
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/spirv/spirv_tools.h"
#include "tests/gl/sl/spirv/execution_differential.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace QorTest {
namespace AggregateCases {
namespace {

const ExecutionCase cases[] =
{
	{ "aliases and aliases of aliases", R"(
typedef int whole;
typedef whole count;
typedef uvec2 upair;
struct Pair { int a; int b; };
typedef Pair Couple;
int convert(float f)
{
  return whole(f) + count(f);
}
void main()
{
  results[0] = uint(whole(fa[0]));
  results[1] = uint(count(fa[1]));
  whole w = whole(ua[2]) + count(ia[0]);
  results[2] = uint(w);
  upair p = upair(ua[0], ua[3]);
  results[3] = p.x*10u + p.y;
  Couple c = Couple(ia[0], 4);
  results[4] = uint(c.a*10 + c.b);
  results[5] = uint(convert(fa[3]) + convert(fa[0]));
}
)", { 1, u(-2), 5, 59, 34, 10 }, ALIAS_CONSTRUCTORS },
};

const CaseTable table(cases);

INSTANTIATE_TEST_SUITE_P(Groups, ExecutionDifferentialTest, testing::Values(ALIAS_CONSTRUCTORS),
	group_name);

/** The source as SPIR-V for the driver, and as GLSL for the driver to compile. */
void compile_both(const std::string& source, std::vector<std::uint32_t>& words, std::string& glsl)
{
	words = compile_spirv(source, true);

	Compiler glsl_compiler(Features::from_api_version(OPENGL, Version(4, 50)));
	glsl_compiler.set_source(source, "execution.glsl");
	glsl_compiler.compile(Compiler::PROGRAM);
	glsl = glsl_compiler.get_stage_glsl(Stage::COMPUTE);
}

/* Runs the module on our SPIR-V and on our GLSL over one buffer of small
integers, as floats in even words and as ints in odd words, so that a
misplaced read or write shows. */
void expect_roads_agree(const char* source, unsigned n_words)
{
	std::vector<std::uint32_t> initial(n_words);
	for(unsigned i=0; i<initial.size(); ++i)
	{
		if(i%2)
			initial[i] = i;
		else
		{
			float f = 0.5f*i;
			std::memcpy(&initial[i], &f, sizeof(f));
		}
	}

	std::vector<std::uint32_t> words;
	std::string glsl;
	compile_both(source, words, glsl);
	ToolResult val = run_spirv_val(words, "spv1.5");
	EXPECT_EQ(0, val.status) << val.output;

	std::string spirv_error, glsl_error;
	std::vector<std::uint32_t> from_spirv = ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), words } }, initial, spirv_error);
	std::vector<std::uint32_t> from_glsl = ComputeRunner::run({ { GL_COMPUTE_SHADER, glsl, { } } }, initial, glsl_error);
	ASSERT_EQ("", spirv_error) << run_spirv_dis(words);
	ASSERT_EQ("", glsl_error) << glsl;
	ASSERT_NE(initial, from_glsl);
	for(unsigned i=0; i<initial.size(); ++i)
		EXPECT_EQ(from_glsl[i], from_spirv[i]) << "word " << i;
}

// A struct declared on its own sits in a std140 block: the driver reads our
// offsets and strides, and lays out the block by itself for the GLSL road.
TEST(SpirVExecutionLayoutTest, StructArraysFollowTheBlockRule)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	expect_roads_agree(R"(#pragma QOR stage(compute)
layout(local_size_x=1) in;
struct Inner { float f[2]; vec2 v; };
struct S { float f[3]; int i[2]; vec2 g[2]; vec3 h[2]; mat2 m[2]; Inner inner[2]; float last; };
layout(std140, binding=0) buffer Data { S a; S b; float tail; };
void main()
{
  S local = a;
  local.f[2] += local.f[0];
  local.i[1] += 1;
  local.g[1].y -= local.g[0].x;
  local.h[1] = local.h[0].zyx;
  local.m[1][1] = local.m[0][0];
  local.inner[1].f[1] = local.inner[0].v.y;
  b = local;
  tail = a.last+a.inner[1].v.x+float(a.i[0]);
}
)", 160);
}

// Row-major matrices read, written whole, by column and by element, with
// members after them, under both rules.
TEST(SpirVExecutionLayoutTest, RowMajorMatricesInPlace)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	const char* const rules[] = { "std140", "std430" };
	for(const char* rule: rules)
	{
		SCOPED_TRACE(rule);
		std::string source = std::string("#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nlayout(")+rule+
			R"(, binding=0) buffer Data
{
  float a;
  layout(row_major) mat3x2 r;
  layout(row_major) mat2x3 q[2];
  vec2 after;
  layout(row_major) mat4x3 s;
  mat2x3 c;
  layout(row_major) mat2x4 t;
  float last;
};
void main()
{
  mat3x2 x = r;
  c = q[1];
  q[0] = mat2x3(s[0], s[3]);
  r[1] = x[2]+after;
  s[2].y = x[0].x+t[1].w;
  t = mat2x4(c[1], a, q[1][0]+vec3(last), 1.0);
  after = x[1];
  last = q[1][1].z;
}
)";
		expect_roads_agree(source.c_str(), 96);
	}
}


// A storage block's last member declared without a size reaches as far as
// the buffer, however constants index it: twelve elements 1 to 12 sum to 78
// on both roads, of ints and of structs, and the driver takes the block's
// least size as less than the six elements that t[5] would give a sized one.
TEST(SpirVExecutionLayoutTest, RuntimeSizedMembersReachTheWholeBuffer)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	if(!GL_ARB_program_interface_query)
		GTEST_SKIP() << "no GL_ARB_program_interface_query";
	const char* const members[] = { "int t[];", "S t[];" };
	const char* const elements[] = { "t[i]", "t[i].b" };
	const GLint sized[] = { 8+6*4, 8+6*8 };
	for(unsigned k=0; k<2; ++k)
	{
		SCOPED_TRACE(members[k]);
		std::string source = std::string("#pragma QOR stage(compute)\nlayout(local_size_x=1) in;\nstruct S { int a; int b; };\n"
			"layout(std430, binding=0) buffer Data { int sum; int second; ")+members[k]+" };\n"
			"void main()\n{\n  int s = 0;\n  for(int i=0; i<12; ++i)\n    s += "+elements[k]+";\n"
			"  sum = s;\n  second = "+elements[k]+";\n}\n";
		std::string::size_type i = source.rfind("t[i]");
		source.replace(i, 4, "t[5]");
		ComputeRunner::Setup least_size = [&](GLuint program) {
			const GLenum prop = GL_BUFFER_DATA_SIZE;
			GLint size = 0;
			glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, 0, 1, &prop, 1, nullptr, &size);
			return (size<sized[k] ? std::string() : "the block's least size is "+std::to_string(size));
		};

		std::vector<std::uint32_t> initial(2+24, 0);
		for(unsigned j=0; j<12; ++j)
			initial[2+(k ? 2*j+1 : j)] = j+1;
		std::vector<std::uint32_t> words;
		std::string glsl;
		compile_both(source, words, glsl);
		ToolResult val = run_spirv_val(words, "spv1.5");
		EXPECT_EQ(0, val.status) << val.output;
		for(bool spirv: { true, false })
		{
			SCOPED_TRACE(spirv ? "SPIR-V" : "GLSL");
			std::string error;
			std::vector<std::uint32_t> result = (spirv ?
				ComputeRunner::run({ { GL_COMPUTE_SHADER, std::string(), words } }, initial, error, QorTest::Draw(), least_size) :
				ComputeRunner::run({ { GL_COMPUTE_SHADER, glsl, { } } }, initial, error, QorTest::Draw(), least_size));
			ASSERT_EQ("", error) << glsl;
			EXPECT_EQ(78U, result[0]) << glsl;
			EXPECT_EQ(6U, result[1]) << glsl;
		}
	}
}

}
} // namespace AggregateCases
} // namespace QorTest
