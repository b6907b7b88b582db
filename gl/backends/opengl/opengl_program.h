#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_PROGRAM_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_PROGRAM_H

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "core/non_copyable.h"
#include "gl/pipeline/reflect_data.h"
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {

namespace SL {
struct SourceMap;
}

class Module;

/** A failed GL shader compile or program link; the message is the whole
info log with the driver's source numbers turned into source names. */
class compile_error: public std::runtime_error
{
public:
	explicit compile_error(const std::string& log): std::runtime_error(log) { }
};

/**
The OpenGL part of a program: the GL program object, one shader object per
stage, the reflection read back from GL and the calls that upload the
default block.  Only ever the base of Program.
*/
class OpenGLProgram: public NonCopyable
{
public:
	/** Uploads one default-block uniform: (location, count, data). */
	using UniformFunc = void (*)(int, int, const void*);

	struct UniformCall
	{
		int location;
		unsigned size;
		unsigned offset;
		UniformFunc func;
	};

	/** What a program-mode compile hands to GL: each stage's GLSL text, in
	stage order, and the locations and bindings the compiler chose. */
	struct GlslStages
	{
		std::vector<std::pair<SL::Stage::Type, std::string>> stages;
		std::map<std::string, int> vertex_attributes;
		std::map<std::string, int> fragment_outputs;
		unsigned n_clip_distances = 0;
		std::map<std::string, int> uniform_block_bindings;
		std::map<std::string, int> texture_bindings;
	};

	enum
	{
		N_STAGES = 6
	};

private:
	unsigned id = 0;
	unsigned stage_shaders[N_STAGES] = { };
	bool linked = false;
	std::vector<UniformCall> uniform_calls;

protected:
	ReflectData reflect_data;

	/** Needs GL_ARB_shader_objects. */
	OpenGLProgram();
	OpenGLProgram(OpenGLProgram&&);
	~OpenGLProgram();

public:
	unsigned get_id() const { return id; }
	bool has_stages() const;
	bool is_linked() const { return linked; }

	/** Creates and attaches the shader of a stage index (0 vertex to 5
	compute); returns its GL name. */
	unsigned add_stage(unsigned stage_index);

	/** Compiles the module once more for the current device with the
	specialisation values, then builds from the result. */
	void add_glsl_stages(const Module&, const std::map<std::string, int>& spec_values);
	/** One shader per entry point of a SPIR-V module, made from its code
	and specialised at GL level with the values of its constants. */
	void add_spirv_stages(const Module&, const std::map<std::string, int>& spec_values);
	/** Compiles one stage shader; compile_error with the log translated
	through the module's source map. */
	void compile_glsl_stage(const Module&, unsigned shader);
	/** compile_error with the log, translated for a GLSL module. */
	void link(const Module&);

	void query_uniforms();
	/** by_index: the uniform record of each GL uniform index, or null. */
	void query_uniform_blocks(const std::vector<ReflectData::UniformInfo*>& by_index);
	void query_storage_blocks();
	/** Gives each later element of a block array member records of its own. */
	void split_block_arrays();
	void query_attributes();

	/** Builds the upload calls of the default block's members. */
	void finalize_uniforms();
	const std::vector<UniformCall>& get_uniform_calls() const { return uniform_calls; }

protected:
	/** The GL half of the GLSL road: stage texts that are already GLSL for
	the device, with the map that names their sources in driver logs. */
	void add_glsl_stages(const GlslStages&, const SL::SourceMap&);

private:
	void compile_stage(unsigned shader, const SL::SourceMap*);
	void link(const SL::SourceMap*);
	void bind_blocks(const std::map<std::string, int>&);
	void bind_textures(const std::map<std::string, int>&);
	/** The unit of a sampler or image uniform and of each of its elements. */
	void query_units(ReflectData::UniformInfo&);
};

} // namespace GL
} // namespace Qor

#endif
