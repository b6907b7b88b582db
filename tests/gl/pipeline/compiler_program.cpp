/*
 * Builds programs for the pipeline tests and fills their default-block uniforms. One path copies
 * the GLSL and binding tables out of a compiler that has already run and passes them to
 * add_stages; the other takes module text through a GlslModule to a Program, then searches its
 * reflection data for the default block and allocates it. Later stores look up uniforms in the
 * same reflection data, so block and program must stay paired.
 */
#include "tests/gl/pipeline/compiler_program.h"
#include <stdexcept>
#include "gl/pipeline/glsl_module.h"
#include "gl/sl/compiler.h"

using namespace Qor::GL;

namespace QorTest {

namespace {

std::unique_ptr<Program> build(const std::string& text)
{
	GlslModule module;
	module.set_source(text);
	return std::make_unique<Program>(module, std::map<std::string, int>());
}

} // namespace

CompilerProgram::CompilerProgram(const SL::Compiler& compiler)
{
	GlslStages stages;
	for(SL::Stage::Type t: compiler.get_stages())
		stages.stages.emplace_back(t, compiler.get_stage_glsl(t));
	stages.vertex_attributes = { compiler.get_vertex_attributes().begin(), compiler.get_vertex_attributes().end() };
	stages.fragment_outputs = { compiler.get_fragment_outputs().begin(), compiler.get_fragment_outputs().end() };
	stages.texture_bindings = { compiler.get_texture_bindings().begin(), compiler.get_texture_bindings().end() };
	stages.uniform_block_bindings = { compiler.get_uniform_block_bindings().begin(),
		compiler.get_uniform_block_bindings().end() };
	stages.n_clip_distances = compiler.get_n_clip_distances();
	add_stages(stages, compiler.get_source_map());
}

CompiledProgram::CompiledProgram(const std::string& text):
	CompiledProgram(build(text))
{ }

CompiledProgram::CompiledProgram(std::unique_ptr<Program> p):
	program(std::move(p))
{
	// Binding -1 marks the default block. If the program has none, the loop allocates nothing and
	// block stays null.
	for(const ReflectData::UniformBlockInfo& b: program->get_reflect_data().uniform_blocks)
		if(b.binding==-1)
			block = std::make_unique<UniformBlock>(b);
}

void CompiledProgram::set(const char* name, const std::vector<float>& values)
{
	// A missing block is treated like an unknown name: both fall through to the logic_error.
	for(const ReflectData::UniformInfo& u: program->get_reflect_data().uniforms)
		if(u.name==name && block)
		{
			block->store(u, 1, values.data());
			return;
		}
	throw std::logic_error(std::string("no default-block uniform ")+name);
}

} // namespace QorTest
