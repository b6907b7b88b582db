#ifndef QOR_TESTS_GL_SL_GLSLANG_H
#define QOR_TESTS_GL_SL_GLSLANG_H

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

/** A limits file for the reference compiler: its defaults with the given
texture units, by default those of the targets whose binding range is 96. */
ShaderFile get_glslang_limits(unsigned texture_units = 96);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
