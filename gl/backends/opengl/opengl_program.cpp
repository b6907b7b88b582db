/*
 * Builds a GL program from shader stages and ties its named blocks and textures to the binding
 * numbers supplied with the GLSL. One call runs the whole sequence: compile and attach each stage,
 * link, read back what the program contains, then assign bindings. Attribute and output locations
 * have to be set before the link, whereas queries and bindings need a linked program. When
 * compiling or linking fails, the driver's log goes through the source map, if there is one, and
 * is thrown as compile_error.
 */
#include <algorithm>
#include <stdexcept>
#include "core/format.h"
#include "gl/backends/opengl/opengl_program.h"
#include "gl/error.h"
#include "gl/extensions/arb_compute_shader.h"
#include "gl/extensions/arb_fragment_shader.h"
#include "gl/extensions/arb_geometry_shader4.h"
#include "gl/extensions/arb_program_interface_query.h"
#include "gl/extensions/arb_separate_shader_objects.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_shader_storage_buffer_object.h"
#include "gl/extensions/arb_tessellation_shader.h"
#include "gl/extensions/arb_uniform_buffer_object.h"
#include "gl/extensions/arb_vertex_shader.h"
#include "gl/extensions/ext_gpu_shader4.h"
#include "gl/pipeline/glsl_module.h"
#include "gl/sl/source_map.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

// Indexed by a stage's distance from SL::Stage::VERTEX, so the order must follow that enumeration;
// require_stage counts the same way.
const GLenum stage_gl_types[OpenGLProgram::N_STAGES] =
{
	GL_VERTEX_SHADER,
	GL_TESS_CONTROL_SHADER,
	GL_TESS_EVALUATION_SHADER,
	GL_GEOMETRY_SHADER,
	GL_FRAGMENT_SHADER,
	GL_COMPUTE_SHADER
};

void require_stage(unsigned index)
{
	// Each check is a static inside its own case, so an extension is required only once a stage of
	// that kind is used. The default case is compute, as add_stage has already refused indices out
	// of range.
	switch(index)
	{
	case 0: { static RequiredExtension _vs(GL_ARB_vertex_shader); break; }
	case 1:
	case 2: { static RequiredExtension _tess(GL_ARB_tessellation_shader); break; }
	case 3: { static RequiredExtension _geom(GL_ARB_geometry_shader4); break; }
	case 4: { static RequiredExtension _fs(GL_ARB_fragment_shader); break; }
	default: { static RequiredExtension _cs(GL_ARB_compute_shader); break; }
	}
}

/** The info log of a shader or program object as far as GL wrote it. */
template<typename GetIv, typename GetLog>
string read_info_log(unsigned object, GetIv get_iv, GetLog get_log)
{
	GLint length = 0;
	get_iv(object, GL_INFO_LOG_LENGTH, &length);
	// The reported length includes the terminating null and is 0 when there is no log; the extra
	// byte keeps the buffer from being empty. A log of "abc" has length 4, a buffer of 5 and
	// written 3, since written leaves out the null.
	vector<char> buffer(length+1);
	GLsizei written = 0;
	get_log(object, length+1, &written, buffer.data());
	return string(buffer.data(), written);
}

} // namespace

OpenGLProgram::OpenGLProgram()
{
	static RequiredExtension _shaders(GL_ARB_shader_objects);
	id = glCreateProgram();
}

OpenGLProgram::OpenGLProgram(OpenGLProgram&& other):
	id(other.id),
	linked(other.linked),
	uniform_calls(move(other.uniform_calls)),
	reflect_data(move(other.reflect_data))
{
	copy(other.stage_shaders, other.stage_shaders+N_STAGES, stage_shaders);
	// With its handles zeroed, the moved-from object's destructor deletes nothing.
	fill(other.stage_shaders, other.stage_shaders+N_STAGES, 0);
	other.id = 0;
}

OpenGLProgram::~OpenGLProgram()
{
	// glDeleteShader merely flags a shader that is still attached; GL frees it when the program
	// goes.
	for(unsigned s: stage_shaders)
		if(s)
			glDeleteShader(s);
	if(id)
		glDeleteProgram(id);
}

bool OpenGLProgram::has_stages() const
{
	return any_of(stage_shaders, stage_shaders+N_STAGES, [](unsigned s){ return s!=0; });
}

unsigned OpenGLProgram::add_stage(unsigned stage_index)
{
	if(stage_index>=N_STAGES)
		throw invalid_argument("OpenGLProgram::add_stage");
	require_stage(stage_index);
	if(stage_shaders[stage_index])
		throw invalid_operation("OpenGLProgram::add_stage");

	unsigned shader = glCreateShader(stage_gl_types[stage_index]);
	// Stored right away, so the destructor frees the shader even if compiling it throws later. A
	// non-zero entry also makes a second shader for the same stage an error.
	stage_shaders[stage_index] = shader;
	glAttachShader(id, shader);
	return shader;
}

void OpenGLProgram::add_glsl_stages(const GlslStages& glsl, const SL::SourceMap& source_map)
{
	if(glsl.stages.empty())
		throw invalid_argument("OpenGLProgram::add_glsl_stages");

	for(const auto& stage: glsl.stages)
	{
		// A stage outside this range has no GL shader type to map to.
		if(stage.first<SL::Stage::VERTEX || stage.first>SL::Stage::COMPUTE)
			throw invalid_operation("OpenGLProgram::add_glsl_stages");
		const unsigned shader = add_stage(stage.first-SL::Stage::VERTEX);
		const char* text = stage.second.c_str();
		const GLint length = stage.second.size();
		glShaderSource(shader, 1, &text, &length);

		if(stage.first==SL::Stage::VERTEX)
		{
			// GL applies these locations when the program is linked; set after the link, they
			// would have no effect until another one.
			for(const auto& attr: glsl.vertex_attributes)
				glBindAttribLocation(id, attr.second, attr.first.c_str());
		}
		else if(stage.first==SL::Stage::FRAGMENT && GL_EXT_gpu_shader4)
		{
			for(const auto& output: glsl.fragment_outputs)
				glBindFragDataLocation(id, output.second, output.first.c_str());
		}

		compile_stage(shader, &source_map);
	}

	reflect_data.n_clip_distances = glsl.n_clip_distances;
	link(&source_map);

	query_uniforms();
	query_attributes();
	if(GL_ARB_shader_storage_buffer_object && GL_ARB_program_interface_query)
		query_storage_blocks();
	// GL raises an error if the work group size is asked of a program without a compute stage.
	if(stage_shaders[SL::Stage::COMPUTE-SL::Stage::VERTEX])
	{
		GLint size[3] = { 0, 0, 0 };
		glGetProgramiv(id, GL_COMPUTE_WORK_GROUP_SIZE, size);
		copy(size, size+3, reflect_data.compute_work_group_size);
	}

	// Binding looks names up in the reflect data filled by the queries above. It has to run before
	// sort_blocks, because bind_blocks takes a block's position in the list as its GL index.
	bind_blocks(glsl.uniform_block_bindings);
	bind_textures(glsl.texture_bindings);

	reflect_data.sort_blocks();
	reflect_data.update_layout_hash();
}

void OpenGLProgram::compile_glsl_stage(const Module& module, unsigned shader)
{
	// The cast to a reference throws bad_cast if the module is not a GlslModule.
	compile_stage(shader, &dynamic_cast<const GlslModule&>(module).get_source_map());
}

void OpenGLProgram::compile_stage(unsigned shader, const SL::SourceMap* source_map)
{
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if(!status)
	{
		const string log = read_info_log(shader, glGetShaderiv, glGetShaderInfoLog);
		throw compile_error(source_map ? source_map->translate_errors(log) : log);
	}
}

void OpenGLProgram::link(const Module& module)
{
	// A module in another format gives a null map, and its link errors are then thrown as the
	// driver wrote them.
	const GlslModule* glsl = (module.get_format()==Module::GLSL ? dynamic_cast<const GlslModule*>(&module) : nullptr);
	link(glsl ? &glsl->get_source_map() : nullptr);
}

void OpenGLProgram::link(const SL::SourceMap* source_map)
{
	glLinkProgram(id);
	GLint status = 0;
	glGetProgramiv(id, GL_LINK_STATUS, &status);
	linked = status;
	if(!linked)
	{
		const string log = read_info_log(id, glGetProgramiv, glGetProgramInfoLog);
		throw compile_error(source_map ? source_map->translate_errors(log) : log);
	}
}

namespace {

/** The binding of a block the compiler bound by name: an element of an
array of blocks ("P[1]") takes the array's binding plus its index. */
int find_block_binding(const map<string, int>& bindings, const string& name)
{
	auto i = bindings.find(name);
	if(i!=bindings.end())
		return i->second;
	const string::size_type bracket = name.find('[');
	if(bracket==string::npos || name.back()!=']' || name.find('[', bracket+1)!=string::npos)
		return -1;
	// With P bound to 3, "P[1]" is looked up as P and gives 4; stoi stops at the closing bracket.
	// "P[1][0]" was refused above for its second bracket and gives -1, as an unknown name does.
	i = bindings.find(name.substr(0, bracket));
	if(i==bindings.end())
		return -1;
	return i->second+stoi(name.substr(bracket+1));
}

} // namespace

void OpenGLProgram::bind_blocks(const map<string, int>& bindings)
{
	if(bindings.empty())
		return;

	// GL numbers storage blocks separately from uniform blocks. With two uniform blocks followed
	// by two storage blocks, the latter sit at i 2 and 3 but have storage indices 0 and 1. Uniform
	// blocks must therefore come first in the list.
	unsigned storage_index = 0;
	for(unsigned i=0; i<reflect_data.uniform_blocks.size(); ++i)
	{
		ReflectData::UniformBlockInfo& block = reflect_data.uniform_blocks[i];
		const bool storage = block.is_storage();
		const int binding = find_block_binding(bindings, block.name);
		if(binding>=0)
		{
			if(storage)
				glShaderStorageBlockBinding(id, storage_index, binding);
			else
				glUniformBlockBinding(id, i, binding);
			block.binding = binding;
		}
		// Counts storage blocks without a binding as well, or the indices of those after them
		// would be off.
		storage_index += storage;
	}
}

void OpenGLProgram::bind_textures(const map<string, int>& bindings)
{
	if(bindings.empty())
		return;

	const bool separate = static_cast<bool>(GL_ARB_separate_shader_objects);
	// glUniform1iv writes to the current program, so without glProgramUniform1iv this one has to
	// be made current.
	if(!separate)
		glUseProgram(id);
	for(const auto& binding: bindings)
	{
		ReflectData::UniformInfo* uniform = reflect_data.find_uniform(Tag(binding.first));
		// The linker may drop a texture the shaders don't use, so a name without a uniform or
		// location is skipped, not treated as an error.
		if(!uniform || uniform->location<0)
			continue;
		// The elements of an array take the units after its own, as a binding in the text gives them.
		vector<GLint> units(uniform->array_size);
		for(unsigned i=0; i<units.size(); ++i)
		{
			// An array of 3 with binding 4 gets units 4, 5 and 6, and its elements record the same
			// numbers where they are known. The uniform itself records the first unit, 4.
			units[i] = binding.second+i;
			if(units.size()>1)
				if(ReflectData::ElementInfo* e = reflect_data.find_element(Tag(format("%s[%d]", binding.first, i)), false))
					e->binding = units[i];
		}
		if(separate)
			glProgramUniform1iv(id, uniform->location, units.size(), units.data());
		else
			glUniform1iv(uniform->location, units.size(), units.data());
		uniform->binding = binding.second;
	}
}

} // namespace GL
} // namespace Qor
