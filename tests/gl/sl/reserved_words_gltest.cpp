// Every word of the renamer's table, as a local and as a parameter, reaches
// neither the reference compiler nor the driver: both must take the output
// at every version they offer.
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "gl/sl/transform/reserved_name_renamer.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/glsl_target.h"
#include "tests/gl/sl/compute_runner.h"
#include "tests/gl/sl/glslang.h"

using namespace Qor::GL;
using namespace Qor::GL::SL;
using QorTest::ComputeRunner;

namespace {

using Target = QorTest::GlslTarget;

const Target targets[] =
{
	{ "GLSL 1.30", OPENGL, Version(3, 0), 130 },
	{ "GLSL 3.30", OPENGL, Version(3, 3), 330 },
	{ "GLSL 4.30", OPENGL, Version(4, 3), 430 },
	{ "GLSL 4.50", OPENGL, Version(4, 5), 450 },
	{ "GLSL ES 3.00", OPENGL_ES, Version(3, 0), 300 },
	{ "GLSL ES 3.10", OPENGL_ES, Version(3, 1), 310 }
};

/** A vertex stage with each word as a local and as a parameter, all used. */
std::string make_module(const std::vector<std::string>& words, int version)
{
	std::string functions, body;
	for(unsigned i=0; i<words.size(); ++i)
	{
		const std::string& w = words[i];
		std::string f = "p"+std::to_string(i);
		functions += "int "+f+"(int "+w+") { return "+w+"*3+1; }\n";
		body += "  int "+w+" = "+f+"(r); r += "+w+";\n";
	}
	return "#version "+std::to_string(version)+"\n#pragma QOR stage(vertex)\n"+functions
		+"void main()\n{\n  int r = gl_VertexID;\n"+body+"  gl_Position = vec4(float(r));\n}\n";
}

/** The table's words that our own language takes as a local's and a parameter's name. */
std::vector<std::string> get_name_words()
{
	std::vector<std::string> accepted;
	for(const std::string& w: ReservedNameRenamer::get_reserved_words())
	{
		Compiler compiler(Features::latest(OPENGL));
		try
		{
			compiler.set_source(make_module({ w }, 460), "words.glsl");
			compiler.compile(Compiler::MODULE);
			accepted.push_back(w);
		}
		catch(const invalid_shader_source&)
		{ }
	}
	return accepted;
}

std::string compile_glsl(const Target& target, const std::string& text)
{
	Compiler compiler(Features::from_api_version(target.api, target.api_version));
	// Unoptimised, so that every name reaches the output.
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.set_source(text, "words.glsl");
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::VERTEX);
}

} // namespace

TEST(ReservedWords, RenamedForTheReferenceCompilerAndTheDriver)
{
	if(!ComputeRunner::available())
		GTEST_SKIP() << ComputeRunner::get_error();
	std::vector<std::string> words = get_name_words();
	// Words that only a driver or the reference compiler refuses belong to the table too.
	for(const char* w: { "packed", "row_major", "image1DShadow", "input", "sample", "workgroupcoherent", "nonprivate",
		"pervertexEXT", "samplerExternalOES" })
		ASSERT_NE(words.end(), std::find(words.begin(), words.end(), w)) << w;

	for(const Target& target: targets)
	{
		// A version the driver lacks is no failure of ours.
		std::string control = compile_glsl(target, make_module({ "plain" }, target.glsl_version));
		if(!ComputeRunner::link({ { GL_VERTEX_SHADER, control, { } } }).empty())
			continue;

		std::string glsl;
		try
		{
			glsl = compile_glsl(target, make_module(words, target.glsl_version));
		}
		catch(const std::exception& e)
		{
			ADD_FAILURE() << target.name << ": our compiler refused it: " << e.what();
			continue;
		}
		GlslangResult reference = run_glslang({ { ".vert", glsl } });
		EXPECT_EQ(0, reference.status) << target.name << ":\n" << reference.log << "\n" << glsl;
		std::string driver = ComputeRunner::link({ { GL_VERTEX_SHADER, glsl, { } } });
		EXPECT_EQ("", driver) << target.name << "\n" << glsl;
	}
}
