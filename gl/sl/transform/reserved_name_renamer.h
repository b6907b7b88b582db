#ifndef QOR_GL_SL_TRANSFORM_RESERVED_NAME_RENAMER_H
#define QOR_GL_SL_TRANSFORM_RESERVED_NAME_RENAMER_H

#include <map>
#include <set>
#include <string>
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

/** Keeps GLSL's reserved words, names beginning with gl_ and names holding
"__" out of the GLSL text.  What the program never sees by name (locals,
parameters, functions, types, members of structs that no interface uses) is
renamed, the same way in every stage; what it binds by name (inputs,
outputs, uniforms, buffers, blocks and their members) is refused with an
error at its declaration. */
class ReservedNameRenamer
{
private:
	/** Every name declared anywhere in the module, old and new. */
	std::set<std::string> taken;
	std::map<std::string, std::string> new_names;
	/** Reserved in the version of some stage, so that all stages agree. */
	std::set<std::string> module_reserved;

public:
	void apply(Module&);

private:
	bool needs_new_name(const std::string&) const;
	const std::string& get_new_name(const std::string&);
	void check_bound_names(Stage&);
	void rename(Stage&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
