/*
 * Compiles a source as far as the generated interfaces, then lets a test look up stages and
 * variables or print them. The constructor does all the work; the lookups only walk the module
 * that the compiler member holds, so what they return refers into that module. A lookup without a
 * match throws std::logic_error rather than returning something to check.
 */
#include "tests/gl/sl/transform/compiled_module.h"
#include <stdexcept>
#include "tests/gl/sl/compiler_test_peer.h"
#include "tests/gl/sl/tree_text.h"

namespace Qor {
namespace GL {
namespace SL {

CompiledModule::CompiledModule(const std::string& text, const Features& features):
	compiler(features)
{
	compiler.set_source(text, "main.glsl");
	// The generating passes only: validation would refuse the small
	// fixtures that show a pass alone.
	CompilerTestPeer::generate_interfaces(compiler);
}

Module& CompiledModule::get_module()
{
	return CompilerTestPeer::get_module(compiler);
}

Stage& CompiledModule::get_stage(Stage::Type type)
{
	for(Stage& s: get_module().stages)
		if(s.type==type)
			return s;
	throw std::logic_error("no such stage");
}

VariableDeclaration& CompiledModule::get_variable(Stage::Type type, const std::string& name)
{
	// Only top-level statements are searched, so a variable declared inside a function is not
	// found.
	for(const auto& s: get_stage(type).content.body)
		if(auto* var = dynamic_cast<VariableDeclaration*>(s.get()))
			if(var->name==name)
				return *var;
	throw std::logic_error("no variable "+name);
}

std::string CompiledModule::get_text(Stage::Type type)
{
	std::string text;
	Stage& stage = get_stage(type);
	// Source 0 still counts; only negative sources are dropped.
	for(const auto& s: stage.content.body)
		if(s->source>=0)
			text += tree_text(*s)+"\n";
	return text;
}

std::string CompiledModule::get_text()
{
	std::string text;
	for(Stage& s: get_module().stages)
		text += std::string("[")+Stage::get_stage_name(s.type)+"]\n"+get_text(s.type);
	return text;
}

} // namespace SL
} // namespace GL
} // namespace Qor
