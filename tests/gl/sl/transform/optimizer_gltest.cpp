// Optimised shaders compute what the source says: small compute shaders
// write their results to a storage buffer that is read back, and each value
// must equal the hand-computed one, the driver's own compile of the same
// source, and our compile without the optimiser loop.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/compiler_test_peer.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::ComputeRunner;

namespace {

// Goes in front of the driver's text as well as ours, so it carries no version line, which the
// driver's text adds ahead of it. The array size must match the eight words that run_shaders
// supplies.
const char* const header =
	"layout(local_size_x=1) in;\n"
	"layout(std430, binding=0) buffer Results { uint results[8]; };\n";

struct OracleCase
{
	const char* name;
	// The code without the header. Each line has to end in a newline, because the test cuts the
	// text into lines by searching for the next one.
	const char* source;
	// All eight words of the buffer; 0xDEADBEEF stands for a word the shader must leave untouched.
	std::vector<std::uint32_t> expected;
	// Left empty when nothing is to be specialised. A bool constant takes an int as well: flag is
	// given 7, which counts as true.
	std::map<std::string, int> spec_values;
	/** The driver has no specialisation of GLSL text; its version of the
	source gives the constants their values. */
	const char* driver_source;
};

using ShaderText = ComputeRunner::Shader;

/** Runs a compute shader once, or vertex and fragment shaders for a point
on one pixel, and returns the eight words written to the storage buffer, or
fails with the driver's log. */
std::vector<std::uint32_t> run_shaders(const std::vector<ShaderText>& shaders, std::string& error)
{
	// The buffer starts out filled with a marker, so a lost store shows up as 0xDEADBEEF and not
	// as a plausible 0.
	return ComputeRunner::run(shaders, std::vector<std::uint32_t>(8, 0xDEADBEEF), error);
}

std::vector<std::uint32_t> run_compute(const std::string& text, std::string& error)
{
	return run_shaders({ { GL_COMPUTE_SHADER, text, { } } }, error);
}

// The optimiser switch and the constants' values must be in place before compile runs, since the
// returned text is its result.
std::string compile_ours(const OracleCase& c, bool optimize)
{
	// Version 4.30 is the first with compute shaders and storage buffers in core, and it matches
	// the driver text's #version 430.
	Compiler compiler(Features::from_api_version(OPENGL, Version(4, 30)));
	compiler.set_source(std::string("#pragma QOR stage(compute)\n")+header+c.source, "oracle.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, optimize);
	if(!c.spec_values.empty())
		compiler.specialize(c.spec_values);
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::COMPUTE);
}

// Some of the less obvious answers: in folding, int(-3.9) cuts off to -3, so word 4 is 3-30 in
// unsigned arithmetic. In splitting, w[0] goes from 5 to 10 in the first round and to (10+1)*2=22
// in the second. Among the side effects, bump runs three times although x, y and z go unread, and
// get stores 9, giving 3*10+9=39. Among the moved calls, b is 3 and the next bump returns 4,
// giving 43; calling b's bump late would give 3*10+4=34.
const OracleCase cases[] =
{
	{ "folding",
		"void main() {\n"
		"  results[0] = uint(2147483647+1);\n"
		"  results[1] = 0u-1u;\n"
		"  results[2] = uint(-8>>1);\n"
		"  results[3] = 4294967295u>>31u;\n"
		"  results[4] = uint(int(3.9))+uint(int(-3.9))*10u;\n"
		"  results[5] = -5u;\n"
		"  results[6] = uint(float(2u)/4.0*8.0);\n"
		"  results[7] = uint(bool(0.0))+uint(7u/2u)*2u+uint(2+3*4)*16u;\n"
		"}\n",
		{ 0x80000000u, 0xFFFFFFFFu, static_cast<std::uint32_t>(-4), 1u, 3u+static_cast<std::uint32_t>(-30), static_cast<std::uint32_t>(-5), 4u, 6u+14u*16u },
		{ }, nullptr },
	{ "specialisation",
		"layout(constant_id=0) const bool flag = false;\n"
		"layout(constant_id=1) const int count = 1;\n"
		"void main() {\n"
		"  results[0] = (flag ? 10u : 20u);\n"
		"  uint s = 0u;\n"
		"  for(int i=0; i<count; ++i) { s += 5u; }\n"
		"  results[1] = s;\n"
		"  results[2] = uint(count*count);\n"
		"}\n",
		{ 10u, 15u, 9u, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF },
		{ { "flag", 7 }, { "count", 3 } },
		"const bool flag = true;\n"
		"const int count = 3;\n" },
	{ "inlining",
		"uint twice(uint v) { uint t = v*2u; return t; }\n"
		"uint start() { return 2u; }\n"
		"void bump(inout uint v) { v += 7u; }\n"
		"uint early(uint v) { if(v>3u) { return 1u; } return 2u; }\n"
		"void store(uint i, uint v) { results[i] = v; return; }\n"
		"void main() {\n"
		"  uint t = 5u;\n"
		"  results[0] = twice(t)+t;\n"
		"  uint s = 0u;\n"
		"  for(uint i=start(); i<5u; ++i) { s += i; }\n"
		"  results[1] = s;\n"
		"  uint v = 1u;\n"
		"  bump(v);\n"
		"  results[2] = v;\n"
		"  results[3] = early(v)*10u+early(0u);\n"
		"  store(4u, 44u);\n"
		"  results[5] = 55u;\n"
		"}\n",
		{ 15u, 9u, 8u, 12u, 44u, 55u, 0xDEADBEEF, 0xDEADBEEF },
		{ }, nullptr },
	{ "globals and parameters",
		"uint g;\n"
		"uint h;\n"
		"void set_g(uint v) { if(v>0u) { g = v; } else { g = 0u; } }\n"
		"void set_h() { h = g*3u; }\n"
		"void put(out uint r, uint v) { r = v+1u; }\n"
		"void put_if(out uint r, uint v) { if(v>2u) { r = v; } else { r = 2u; } }\n"
		"void add(inout uint r, uint v) { if(v>0u) { r += v; } }\n"
		"uint total;\n"
		"void add_total(uint n) { total += n; }\n"
		"void add_twice(uint n) { add_total(n); add_total(n); }\n"
		"void add_result(uint n) { results[7] += n; }\n"
		"void main() {\n"
		"  g = 1u;\n"
		"  set_g(4u);\n"
		"  set_h();\n"
		"  results[0] = g;\n"
		"  results[1] = h;\n"
		"  uint x = 0u;\n"
		"  put(x, 8u);\n"
		"  results[2] = x;\n"
		"  put_if(x, 1u);\n"
		"  results[3] = x;\n"
		"  add(x, 5u);\n"
		"  results[4] = x;\n"
		"  total = 2u;\n"
		"  uint before = total;\n"
		"  add_total(5u);\n"
		"  results[5] = total-before;\n"
		"  before = total;\n"
		"  add_twice(3u);\n"
		"  results[6] = total-before;\n"
		"  results[7] = 1u;\n"
		"  uint old = results[7];\n"
		"  add_result(4u);\n"
		"  results[7] = results[7]*10u+old;\n"
		"}\n",
		{ 4u, 12u, 9u, 2u, 7u, 5u, 6u, 51u },
		{ }, nullptr },
	{ "splitting",
		"struct S { uint a; uint b; };\n"
		"void main() {\n"
		"  S s = S(3u, 4u);\n"
		"  s.b += s.a;\n"
		"  results[0] = s.a*s.b;\n"
		"  uint arr[3];\n"
		"  arr[0] = 1u; arr[1] = 2u; arr[2] = 3u;\n"
		"  results[1] = arr[0]+arr[1]*arr[2];\n"
		"  uint var[3];\n"
		"  for(int i=0; i<3; ++i) { var[i] = uint(i)*3u; }\n"
		"  results[2] = var[1]+var[2];\n"
		"  uint m[2];\n"
		"  m[1] = 7u; m[0] = m[1]*6u;\n"
		"  results[3] = m[0];\n"
		"  uint w[2];\n"
		"  w[0] = 5u;\n"
		"  for(int i=0; i<2; ++i) { w[1] = w[0]+uint(i); w[0] = w[1]*2u; }\n"
		"  results[4] = w[0];\n"
		"}\n",
		{ 21u, 7u, 9u, 42u, 22u, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF },
		{ }, nullptr },
	{ "side effects of unused values",
		"uint hits;\n"
		"uint bump() { hits += 1u; return hits; }\n"
		"uint get(out uint v) { v = 9u; return 1u; }\n"
		"void main() {\n"
		"  uint s = 0u;\n"
		"  uint v = (s += 3u);\n"
		"  uint w = s++;\n"
		"  results[0] = s;\n"
		"  hits = 0u;\n"
		"  uint x = bump();\n"
		"  uint y = bump();\n"
		"  results[1] = hits;\n"
		"  uint z;\n"
		"  z = bump();\n"
		"  uint o = 0u;\n"
		"  uint u = get(o);\n"
		"  results[2] = hits*10u+o;\n"
		"}\n",
		{ 4u, 2u, 39u, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF },
		{ }, nullptr },
	{ "calls moved to their use",
		"uint hits;\n"
		"uint bump() { hits += 1u; return hits; }\n"
		"uint peek() { return hits; }\n"
		"void main() {\n"
		"  hits = 0u;\n"
		"  uint a = bump();\n"
		"  results[0] = hits;\n"
		"  results[1] = a+bump()-2u;\n"
		"  uint b = bump();\n"
		"  results[2] = bump()*10u+b;\n"
		"  uint c = peek();\n"
		"  hits = 7u;\n"
		"  results[3] = c;\n"
		"  uint d = bump();\n"
		"  if(results[0]==1u) { results[4] = d; }\n"
		"  results[7] = 3u;\n"
		"  uint e = results[7];\n"
		"  results[7] = 6u;\n"
		"  results[6] = e;\n"
		"}\n",
		{ 1u, 1u, 43u, 4u, 8u, 0xDEADBEEF, 3u, 6u },
		{ }, nullptr },
	{ "loops and branches",
		"void main() {\n"
		"  uint x = 0u;\n"
		"  for(uint i=0u; i<6u; ++i) { x = i; if(i==3u) { break; } x = 100u; }\n"
		"  results[0] = x;\n"
		"  uint y = 1u;\n"
		"  uint k = 0u;\n"
		"  while(k<4u) { y = y*2u; k = k+1u; }\n"
		"  results[1] = y;\n"
		"  uint z = 9u;\n"
		"  for(uint i=0u; i<3u; ++i) { if(i==1u) { z = 5u; continue; } z += 1u; }\n"
		"  results[2] = z;\n"
		"  uint v[2];\n"
		"  uint j = 1u;\n"
		"  v[j] = 3u;\n"
		"  v[j-1u] = 4u;\n"
		"  results[3] = v[0]*10u+v[1];\n"
		"}\n",
		{ 3u, 16u, 6u, 43u, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF },
		{ }, nullptr }
};

} // namespace

TEST(OptimizerExecution, ValuesMatchEveryReference)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();

	for(const OracleCase& c: cases)
	{
		SCOPED_TRACE(c.name);
		// GLSL wants the version line ahead of everything else, and the replacement constants must
		// be declared before the body that uses them.
		std::string driver_text = std::string("#version 430\n")+header+(c.driver_source ? c.driver_source : "");
		std::string body;
		// Without specialisation the driver takes the constants' declarations
		// from its own version of the source.
		for(std::size_t start=0; start<std::strlen(c.source); )
		{
			std::string line(c.source+start, std::strchr(c.source+start, '\n')+1);
			start += line.size();
			// compare returns 0 on a match, so lines that begin with these 18 characters are left
			// out, but only when driver_source supplies the constants. The specialisation row
			// loses two lines this way; the other rows keep their whole text.
			if(!c.driver_source || line.compare(0, 18, "layout(constant_id"))
				body += line;
		}
		driver_text += body;

		std::string error;
		// The driver goes first: if it disagrees with the expected words, the row itself is in
		// doubt before our compiler comes into play.
		std::vector<std::uint32_t> driver = run_compute(driver_text, error);
		// Ends the whole test, as the words of a shader that did not run mean nothing. Past this
		// point error is empty again for the next run.
		ASSERT_EQ("", error) << driver_text;
		EXPECT_EQ(c.expected, driver) << driver_text;

		// Separates the causes: a wrong result here arises outside the optimiser loop, while one
		// seen only in the optimised run points to the loop.
		const std::string plain = compile_ours(c, false);
		std::vector<std::uint32_t> unoptimized = run_compute(plain, error);
		ASSERT_EQ("", error) << plain;
		EXPECT_EQ(c.expected, unoptimized) << plain;

		const std::string optimized = compile_ours(c, true);
		std::vector<std::uint32_t> ours = run_compute(optimized, error);
		ASSERT_EQ("", error) << optimized;
		EXPECT_EQ(c.expected, ours) << optimized;
	}
}

// Fragment stages write storage buffers too: a point on one pixel runs the
// fragment shader exactly once.
TEST(OptimizerExecution, FragmentStageWritesStorage)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();

	const std::string vertex = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
	// g becomes 6, and x is 3 after put and 7 after bump. The pixel's centre has x 0.5, so a[0] is
	// 1 and a[1] is 6. Reading gl_FragCoord keeps a[0] from being folded to a constant.
	const std::string fragment =
		"layout(std430, binding=0) buffer Results { uint results[8]; };\n"
		"uint g;\n"
		"void set_g(uint v) { g = v*2u; }\n"
		"void put(out uint r, uint v) { r = v+1u; }\n"
		"void bump(inout uint r) { r += 4u; }\n"
		"void main() {\n"
		"  results[0] = 11u;\n"
		"  set_g(3u);\n"
		"  results[1] = g;\n"
		"  uint x;\n"
		"  put(x, 2u);\n"
		"  results[2] = x;\n"
		"  bump(x);\n"
		"  results[3] = x;\n"
		"  uint a[2];\n"
		"  a[0] = uint(gl_FragCoord.x*2.0);\n"
		"  a[1] = a[0]+5u;\n"
		"  results[4] = a[1];\n"
		"}\n";
	// The shader does not write the last three words, so they keep the marker.
	const std::vector<std::uint32_t> expected = { 11u, 6u, 3u, 7u, 6u, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF };

	std::string error;
	std::vector<std::uint32_t> driver = run_shaders({ { GL_VERTEX_SHADER, "#version 430\n"+vertex, { } },
		{ GL_FRAGMENT_SHADER, "#version 430\n"+fragment, { } } }, error);
	ASSERT_EQ("", error);
	EXPECT_EQ(expected, driver);

	for(bool optimize: { false, true })
	{
		SCOPED_TRACE(optimize ? "optimised" : "unoptimised");
		// A new Compiler for each round keeps the two compiles from sharing state.
		Compiler compiler(Features::from_api_version(OPENGL, Version(4, 30)));
		// The fragment shader has no colour output, so its stores to the buffer are its only
		// results. The optimised compile has to count them as such, or it could drop the whole
		// body of main.
		compiler.set_source("#pragma QOR stage(vertex)\n"+vertex+"#pragma QOR stage(fragment)\n"+fragment, "oracle.glsl");
		CompilerTestPeer::set_run_optimizer(compiler, optimize);
		compiler.compile(Compiler::PROGRAM);
		// Both stages come from the same compile, as texts from different compiles need not agree
		// on their interface.
		const std::string vertex_glsl = compiler.get_stage_glsl(Stage::VERTEX);
		const std::string fragment_glsl = compiler.get_stage_glsl(Stage::FRAGMENT);
		std::vector<std::uint32_t> ours = run_shaders({ { GL_VERTEX_SHADER, vertex_glsl, { } },
			{ GL_FRAGMENT_SHADER, fragment_glsl, { } } }, error);
		// Prints both texts, since the error may concern either stage or the link between them.
		ASSERT_EQ("", error) << vertex_glsl << fragment_glsl;
		EXPECT_EQ(expected, ours) << fragment_glsl;
	}
}
