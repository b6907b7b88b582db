#ifndef QOR_TESTS_GL_SL_TRANSFORM_COMPILED_MODULE_H
#define QOR_TESTS_GL_SL_TRANSFORM_COMPILED_MODULE_H

#include <string>
#include "gl/sl/compiler.h"

namespace Qor {
namespace GL {
namespace SL {

/** A module source taken through the generating passes, with its stages at hand. */
class CompiledModule
{
public:
	Compiler compiler;

	explicit CompiledModule(const std::string& text, const Features& = Features::latest(OPENGL));

	Module& get_module();
	Stage& get_stage(Stage::Type);
	/** The top-level variable of that name in the stage. */
	VariableDeclaration& get_variable(Stage::Type, const std::string& name);
	/** The stage's parsed and generated top-level statements, one a line;
	built-in and shared declarations are left out. */
	std::string get_text(Stage::Type);
	/** Every stage's text under its name in brackets. */
	std::string get_text();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
