#include "tests/gl/sl/transform/program_glsl.h"
#include "gl/sl/compiler.h"
#include "gl/sl/transform/constant_folder.h"
#include "tests/gl/sl/compiler_test_peer.h"

namespace Qor {
namespace GL {
namespace SL {

std::string compile_fragment(const std::string& text)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(fragment)\n"+text, "program.glsl");
	compiler.compile(Compiler::PROGRAM);
	return compiler.get_stage_glsl(Stage::FRAGMENT);
}

std::string fold_fragment(const std::string& text)
{
	Compiler compiler(Features::latest(OPENGL));
	compiler.set_source("#pragma QOR stage(fragment)\n"+text, "program.glsl");
	CompilerTestPeer::set_run_optimizer(compiler, false);
	compiler.compile(Compiler::PROGRAM);
	Stage& stage = CompilerTestPeer::get_module(compiler).stages.front();
	ConstantFolder folder;
	stage.content.visit(folder);
	// Folding replaces expressions, so they are resolved again before the text is made.
	if(folder.r_any_folded)
		CompilerTestPeer::resolve(compiler, stage, Compiler::EXPRESSIONS);
	return compiler.get_stage_glsl(Stage::FRAGMENT);
}

std::string squeeze(const std::string& text)
{
	std::string result;
	for(char c: text)
		if(c!=' ' && c!='\t')
			result += c;
	return result;
}

} // namespace SL
} // namespace GL
} // namespace Qor
