#ifndef QOR_TESTS_GL_SL_GLSLANG_H
#define QOR_TESTS_GL_SL_GLSLANG_H

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** What glslangValidator said about some shader files. */
struct GlslangResult
{
	int status = -1;
	std::string log;
};

/** One shader text and the file suffix that names its stage (".vert"). */
struct ShaderFile
{
	std::string suffix;
	std::string text;
};

/** Runs glslangValidator over the files, linking them with -l when there
are several. */
GlslangResult run_glslang(const std::vector<ShaderFile>&);

/** Compiles one shader to SPIR-V under OpenGL semantics (--target-env
opengl); words receives the module, or nothing when glslang refused it. */
GlslangResult compile_glslang_spirv(const ShaderFile&, std::vector<std::uint32_t>& words);

/** A limits file for the reference compiler: its defaults with the given
texture units, by default those of the targets whose binding range is 96. */
ShaderFile get_glslang_limits(unsigned texture_units = 96);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
