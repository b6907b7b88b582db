/*
 * Takes a GLSL module to GL by way of the compiler: the module's text is compiled once for the
 * current device, and the stage texts, locations and bindings are gathered into a GlslStages
 * record. The protected overload of add_glsl_stages then receives that record together with the
 * module's source map.
 */
#include "gl/backends/opengl/opengl_program.h"
#include "core/format.h"
#include "gl/device.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/sl/compiler.h"

using namespace std;

namespace Qor {
namespace GL {

// A module that is not a GlslModule makes the reference cast throw std::bad_cast.
void OpenGLProgram::add_glsl_stages(const Module& module, const map<string, int>& spec_values)
{
	const GlslModule& glsl_module = dynamic_cast<const GlslModule&>(module);

	SL::Compiler compiler(Device::get_current().get_info().glsl_features);
	compiler.set_source(glsl_module.get_source(), "<module>");
	// The values have to be in place before compile, as the results are read straight after it.
	compiler.specialize(spec_values);
	compiler.compile(SL::Compiler::PROGRAM);

	// Only the module's text can be at fault here: say which one, in words.
	const vector<SL::Stage::Type> types = compiler.get_stages();
	if(types.empty())
	{
		// An unnamed source falls back to the same placeholder that set_source was given, so the
		// message still starts with a name.
		string name = glsl_module.get_source_map().get_name(1);
		throw SL::invalid_shader_source(format("%s: No shader stage: a program needs at least one \"#pragma QOR stage\" section",
			name.empty() ? string("<module>") : name));
	}

	GlslStages glsl;
	for(SL::Stage::Type type: types)
	{
		glsl.stages.emplace_back(type, compiler.get_stage_glsl(type));
		if(type==SL::Stage::VERTEX)
		{
			const auto& attributes = compiler.get_vertex_attributes();
			glsl.vertex_attributes.insert(attributes.begin(), attributes.end());
		}
		else if(type==SL::Stage::FRAGMENT)
		{
			const auto& outputs = compiler.get_fragment_outputs();
			glsl.fragment_outputs.insert(outputs.begin(), outputs.end());
		}
	}
	glsl.n_clip_distances = compiler.get_n_clip_distances();
	const auto& block_bindings = compiler.get_uniform_block_bindings();
	glsl.uniform_block_bindings.insert(block_bindings.begin(), block_bindings.end());
	const auto& texture_bindings = compiler.get_texture_bindings();
	glsl.texture_bindings.insert(texture_bindings.begin(), texture_bindings.end());

	add_glsl_stages(glsl, glsl_module.get_source_map());
}

} // namespace GL
} // namespace Qor
