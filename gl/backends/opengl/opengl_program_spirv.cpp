/*
 * Builds the shaders of a SPIR-V module: one shader object per entry point, all loaded from a
 * single binary, then specialised and linked. GL fixes this order, since a shader can be
 * specialised only once its binary is loaded, and linked only once it is specialised.
 */
#include <stdexcept>
#include "gl/backends/opengl/opengl_program.h"
#include "gl/error.h"
#include "gl/extensions/arb_es2_compatibility.h"
#include "gl/extensions/arb_gl_spirv.h"
#include "gl/pipeline/spirv_module.h"

using namespace std;

namespace Qor {
namespace GL {

void OpenGLProgram::add_spirv_stages(const Module& module, const map<string, int>& spec_values)
{
	static RequiredExtension _spirv(GL_ARB_gl_spirv);
	static RequiredExtension _es2(GL_ARB_ES2_compatibility);

	const SpirVModule& spirv = dynamic_cast<const SpirVModule&>(module);
	const vector<SpirVModule::EntryPoint>& entry_points = spirv.get_entry_points();
	if(entry_points.empty())
		throw invalid_argument("OpenGLProgram::add_spirv_stages");

	vector<unsigned> shaders;
	for(const SpirVModule::EntryPoint& e: entry_points)
	{
		// The stage serves as an index into stage_shaders, so 0 to 5 pass and 6 is refused.
		if(e.stage>=N_STAGES)
			throw invalid_operation("OpenGLProgram::add_spirv_stages");
		shaders.push_back(add_stage(e.stage));
	}

	const vector<uint32_t>& code = spirv.get_code();
	// GL wants the length in bytes: 5 words of code are passed as 20.
	glShaderBinary(shaders.size(), shaders.data(), GL_SHADER_BINARY_FORMAT_SPIR_V, code.data(), code.size()*4);

	vector<unsigned> ids;
	vector<unsigned> values;
	// Constants are matched by name but passed by number; one without a value in spec_values keeps
	// the module's default. A negative value travels as its bit pattern, -1 as 0xFFFFFFFF.
	for(const SpirVModule::Constant& c: spirv.get_spec_constants())
	{
		auto i = spec_values.find(c.name);
		if(i==spec_values.end())
			continue;
		ids.push_back(c.constant_id);
		values.push_back(i->second);
	}

	const string& entry_name = entry_points.front().name;
	for(unsigned s: stage_shaders)
		if(s)
			glSpecializeShader(s, entry_name.c_str(), ids.size(), ids.data(), values.data());

	link(module);
}

} // namespace GL
} // namespace Qor
