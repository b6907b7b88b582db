// Constant expressions fold to literals in the compiled GLSL, those without
// a defined value stay as written, and literal conditions pick their branch.
#include <cstdlib>
#include <limits>
#include <string>
#include <gtest/gtest.h>
#include "gl/sl/compiler.h"
#include "gl/sl/transform/constant_folder.h"
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/transform/program_glsl.h"

using namespace Qor;
using namespace Qor::GL;
using namespace Qor::GL::SL;

namespace {

std::string compile_main(const std::string& body, std::string (*compile)(const std::string&) = compile_fragment)
{
	return squeeze(compile(
		"uniform float a;\n"
		"uniform float b;\n"
		"uniform int n;\n"
		"out vec4 frag_color;\n"
		"void main()\n{\n"+body+"}\n"));
}

class UntypedLiteralCounter: public TraversingVisitor
{
public:
	unsigned count = 0;

	using TraversingVisitor::visit;
	void visit(Literal& literal) override { count += !literal.type; }
};

} // namespace

TEST(ConstantFolderTest, LiteralTokens)
{
	EXPECT_EQ("1.0", ConstantFolder::make_token(1.0f));
	EXPECT_EQ("0.1", ConstantFolder::make_token(0.1f));
	EXPECT_EQ("1e+10", ConstantFolder::make_token(1e10f));
	EXPECT_EQ("-5", ConstantFolder::make_token(-5));
	EXPECT_EQ("4294967295u", ConstantFolder::make_token(4294967295u));
	EXPECT_EQ("false", ConstantFolder::make_token(false));
	// Infinity has no literal in the shading language.
	EXPECT_EQ("", ConstantFolder::make_token(std::numeric_limits<float>::infinity()));
	// The shortest text that reads back as the same value, so a token folds to itself.
	EXPECT_EQ("0.288675", ConstantFolder::make_token(0.288675f));
	for(float value: { 1.0f/3.0f, 0.64f*1.0000001f, 25.132742f*2.64f, 1e-7f*3.0f, -1.6400001f })
		EXPECT_EQ(value, std::strtof(ConstantFolder::make_token(value).c_str(), nullptr)) << ConstantFolder::make_token(value);
}

TEST(ConstantFolderTest, FoldsDefinedValuesOnly)
{
	// Folded alone, so the declaration of y stays and its initializer shows
	// what was folded.
	const struct
	{
		const char* declaration;
		const char* expected;
	} cases[] =
	{
		{ "int y = 2+3*4;", "inty=14;" },
		{ "float y = 1.0/4.0;", "floaty=0.25;" },
		{ "float y = 2.0*3.0;", "floaty=6.0;" },
		{ "uint y = 7u/2u;", "uinty=3u;" },
		{ "int y = int(-5u);", "inty=-5;" },
		{ "int y = int(3.9);", "inty=3;" },
		{ "int y = int(-3.9);", "inty=-3;" },
		{ "bool y = bool(0.0);", "booly=false;" },
		{ "float y = float(2u);", "floaty=2.0;" },
		{ "uint y = uint(-1.0);", "uinty=4294967295u;" },
		{ "bool y = 1==1.0;", "booly=true;" },
		{ "int y = 2147483647+1;", "inty=(-2147483647-1);" },
		{ "uint y = 0u-1u;", "uinty=4294967295u;" },
		{ "int y = -8>>1;", "inty=-4;" },
		{ "uint y = 1u<<33u;", "uinty=2u;" },
		{ "uint y = 4294967295u>>31u;", "uinty=1u;" },
		{ "int y = 1/0;", "inty=1/0;" },
		{ "int y = 5%0;", "inty=5%0;" },
		{ "int y = (-2147483647-1)/-1;", "inty=(-2147483647-1)/-1;" },
		{ "int y = int(1e10);", "inty=int(1e10);" },
		{ "float y = a+1.0;", "floaty=a+1.0;" },
		// An integer sum is written as 2+3+n, which reads back with the
		// constants together; a float one rounds in its own grouping.
		{ "int y = 2*(3*n);", "inty=6*n;" },
		{ "int y = 2+(3+n);", "inty=5+n;" },
		{ "float y = 2.0*(3.0*a);", "floaty=2.0*(3.0*a);" },
		{ "float y = 2.0+(3.0+a);", "floaty=2.0+(3.0+a);" },
		{ "float y = 2.0-(3.0-a);", "floaty=2.0-(3.0-a);" },
		{ "bool y = true==false;", "booly=true==false;" }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.declaration);
		const std::string glsl = compile_main(std::string(c.declaration)+"\nfrag_color = vec4(float(y)+a);\n", fold_fragment);
		EXPECT_NE(std::string::npos, glsl.find(c.expected)) << glsl;
	}
}

TEST(ConstantFolderTest, LiteralConditionsPickTheirBranch)
{
	const struct
	{
		const char* body;
		const char* present;
		const char* absent;
	} cases[] =
	{
		{ "if(true) { frag_color = vec4(a); } else { frag_color = vec4(b); }", "frag_color=vec4(a);", "vec4(b)" },
		{ "if(1>2) { frag_color = vec4(b); }", "frag_color=vec4(a);", "vec4(b)" },
		{ "float y = true ? a : b; frag_color = vec4(y);", "vec4(a);", "?" },
		{ "for(int i=5; i<4; ++i) { frag_color += vec4(b); }", "frag_color=vec4(a);", "for(" },
		{ "for(int i=0; i<4; ++i) { frag_color += vec4(b); }", "i<4", "false" },
		{ "if(a<b) { }", "frag_color=vec4(a);", "if(" },
		{ "for(int i=0; i<n; ++i) { }", "frag_color=vec4(a);", "for(" },
		{ "int k = 0; for(int i=0; i<n; ++i) { ++k; } frag_color.x = float(k);", "for(", "" },
		// A branch whose declaration would clash outside it stays, but not the loops in it.
		{ "if(true) { float a = b; frag_color.x = a; while(1>2) { } frag_color.y = a; }", "frag_color.y=b;", "while(" }
	};
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.body);
		const std::string glsl = compile_main(std::string("frag_color = vec4(a);\n")+c.body+"\n");
		EXPECT_NE(std::string::npos, glsl.find(c.present)) << glsl;
		if(*c.absent)
		{
			EXPECT_EQ(std::string::npos, glsl.find(c.absent)) << glsl;
		}
	}
}

// A loop condition folded to false is resolved with the other folds, and a
// second run leaves the literal, typed, as it is.
TEST(ConstantFolderTest, FalseLoopConditionsFoldOnce)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(fragment)\nuniform float a;\nout vec4 frag_color;\nvoid main()\n{\n"
		"  frag_color = vec4(a);\n  for(int i=5; i<4; ++i) { frag_color += vec4(a); }\n  while(false) { }\n}\n", "program.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::PROGRAM);
	Stage& stage = CompilerTestPeer::get_module(compiler).stages.front();
	for(int run=0; run<2; ++run)
	{
		ConstantFolder folder;
		stage.content.visit(folder);
		EXPECT_EQ(run==0, folder.r_any_folded) << "run " << run;
		if(folder.r_any_folded)
			CompilerTestPeer::resolve(compiler, stage, Compiler::EXPRESSIONS);
		UntypedLiteralCounter untyped;
		stage.content.visit(untyped);
		EXPECT_EQ(0u, untyped.count) << "run " << run;
	}
}
