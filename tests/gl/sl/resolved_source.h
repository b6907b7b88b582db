#ifndef QOR_TESTS_GL_SL_RESOLVED_SOURCE_H
#define QOR_TESTS_GL_SL_RESOLVED_SOURCE_H

#include <string>
#include <vector>
#include "gl/sl/compiler.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

/** Every node below a node, in traversal order. */
std::vector<Node*> collect_nodes(Node&);

/** The nodes of class T below a node, those of parsed sources only unless
every source is asked for. */
template<typename T>
std::vector<T*> find_nodes(Node& root, bool parsed_only = true)
{
	std::vector<T*> found;
	for(Node* n: collect_nodes(root))
		if(auto* t = dynamic_cast<T*>(n))
			if(!parsed_only || n->source>0)
				found.push_back(t);
	return found;
}

/** A source compiled up to the resolvers, with its stages at hand. */
class ResolvedSource
{
public:
	Compiler compiler;

	/** In reference mode the resolve takes none of its shortcuts. */
	explicit ResolvedSource(const std::string& text, bool reference = false);

	Module& get_module();
	/** The stage of that type; the first stage when the type is SHARED. */
	Stage& get_stage(Stage::Type = Stage::SHARED);
	/** The top-level variable of that name in the stage. */
	VariableDeclaration& get_variable(const std::string& name, Stage::Type = Stage::SHARED);
	/** The expressions of the expression statements of main, in order. */
	std::vector<Expression*> get_main_expressions(Stage::Type = Stage::SHARED);
	/** Whether another run of every resolver changes nothing. */
	bool is_fixpoint(Stage::Type = Stage::SHARED);
};

/** The output of glslangValidator with the options over a fragment shader
of the text. */
std::string run_glslang(const std::string& options, const std::string& text);

/** The type as glslang's intermediate tree writes it, such as
"3-component vector of float"; empty for none. */
std::string glslang_type_text(const TypeDeclaration*);

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
