// Copies of values holding arrays, split into pieces for GLSL 1.10, keep
// their values: our vertex stage hands them on to a fragment stage written
// for GLSL 4.30, which stores them in a buffer.  The driver's compile of the
// source as GLSL 4.30, copying whole, gives the same values.
#include <cstdint>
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

// The attribute's current value is (0, 0, 0, 1): one the optimiser can't fold.
const char vertex[] =
	"in vec4 p;\n"
	"out vec4 u;\n"
	"out vec4 v;\n"
	"struct Path { vec2 pts[2]; float w; };\n"
	"struct Link { int next; float vals[2]; };\n"
	"Path path;\n"
	"Path path2;\n"
	"Link links[2];\n"
	"int k;\n"
	"float bump() { k += 1; return float(k); }\n"
	"void main() {\n"
	"  float one = p.w;\n"
	"  k = int(one);\n"
	"  path.pts[0] = vec2(one, 2.0*one); path.pts[1] = vec2(3.0*one, 4.0*one); path.w = 5.0*one;\n"
	"  Path r = path;\n"
	"  path2 = path;\n"
	"  path.w = 6.0*one;\n"
	"  r.pts[0] = vec2(7.0*one, 8.0*one);\n"
	// path2.w is 2.0 where its pieces read path2 before any is stored.
	"  path2 = Path(r.pts, path2.pts[0].y);\n"
	"  Path q;\n"
	"  q = (path = Path(path2.pts, bump()));\n"
	// bump runs once for all of s's pieces.
	"  Path s = Path(path2.pts, bump());\n"
	"  links[0].next = 0; links[0].vals[0] = 0.0; links[0].vals[1] = 0.0;\n"
	"  links[1].next = 1; links[1].vals[0] = 11.0*one; links[1].vals[1] = 12.0*one;\n"
	"  Link link;\n"
	"  link.next = 1; link.vals[0] = 9.0*one; link.vals[1] = 10.0*one;\n"
	// The index is read once: link goes to links[0] whole.
	"  links[links[0].next] = link;\n"
	"  Link copied[2] = links;\n"
	"  u = vec4(r.pts[1].y, path2.w, path2.pts[0].x, q.w);\n"
	"  v = vec4(path.pts[0].y, copied[0].vals[1], copied[1].vals[0], s.w*10.0+float(copied[0].next));\n"
	"  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n"
	"}\n";

const char fragment[] =
	"#version 430\n"
	"in vec4 u;\n"
	"in vec4 v;\n"
	"layout(std430, binding=0) buffer Results { uint results[8]; };\n"
	"void main() {\n"
	"  for(int i=0; i<4; ++i) { results[i] = uint(u[i]); results[i+4] = uint(v[i]); }\n"
	"}\n";

std::vector<std::uint32_t> run_with_fragment(const std::string& vertex_glsl, std::string& error)
{
	return ComputeRunner::run({ { GL_VERTEX_SHADER, vertex_glsl, { } }, { GL_FRAGMENT_SHADER, fragment, { } } },
		std::vector<std::uint32_t>(8, 0xDEADBEEF), error);
}

} // namespace

TEST(EvaluationOrderNormalizerExecution, ArrayCopiesInPiecesKeepTheirValues)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();

	const std::vector<std::uint32_t> expected = { 4u, 2u, 7u, 2u, 8u, 10u, 11u, 31u };
	std::string error;
	std::vector<std::uint32_t> driver = run_with_fragment(std::string("#version 430\n")+vertex, error);
	ASSERT_EQ("", error);
	EXPECT_EQ(expected, driver);

	for(const Version& api_version: { Version(2, 0), Version(2, 1) })
		for(bool optimise: { false, true })
		{
			SCOPED_TRACE(api_version.minor);
			SCOPED_TRACE(optimise ? "optimised" : "unoptimised");
			Compiler compiler(Features::from_api_version(OPENGL, api_version));
			// Our fragment stage only keeps the outputs; the buffer's takes its place.
			compiler.set_source(std::string("#pragma QOR stage(vertex)\n")+vertex+"#pragma QOR stage(fragment)\n"
				"in vec4 u;\nin vec4 v;\nout vec4 colour;\nvoid main() { colour = u+v; }\n", "copies.glsl");
			CompilerTestPeer::set_run_optimizer(compiler, optimise);
			compiler.compile(Compiler::PROGRAM);
			const std::string glsl = compiler.get_stage_glsl(Stage::VERTEX);
			std::vector<std::uint32_t> ours = run_with_fragment(glsl, error);
			ASSERT_EQ("", error) << glsl;
			EXPECT_EQ(expected, ours) << glsl;
		}
}
