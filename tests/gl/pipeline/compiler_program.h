#ifndef QOR_TESTS_GL_PIPELINE_COMPILER_PROGRAM_H
#define QOR_TESTS_GL_PIPELINE_COMPILER_PROGRAM_H

#include <memory>
#include <string>
#include <vector>
#include "gl/pipeline/program.h"
#include "gl/pipeline/uniform_block.h"

namespace Qor {
namespace GL {
namespace SL {
class Compiler;
}
}
}

namespace QorTest {

/** A program from the per-stage GLSL of a compiler that has made a PROGRAM,
so that a test can hold the compiler's syntax tree beside the driver's view. */
class CompilerProgram: public Qor::GL::Program
{
public:
	explicit CompilerProgram(const Qor::GL::SL::Compiler&);
};

/** A program our compiler builds from module text, with the default block
that feeds it (null when the program has none). */
struct CompiledProgram
{
	std::unique_ptr<Qor::GL::Program> program;
	std::unique_ptr<Qor::GL::UniformBlock> block;

	explicit CompiledProgram(const std::string& text);
	explicit CompiledProgram(std::unique_ptr<Qor::GL::Program>);

	/** Stores the values into the default-block uniform of that name; a name
	the program lacks is a test error. */
	void set(const char* name, const std::vector<float>& values);
};

} // namespace QorTest

#endif
