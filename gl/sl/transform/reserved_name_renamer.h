#ifndef QOR_GL_SL_TRANSFORM_RESERVED_NAME_RENAMER_H
#define QOR_GL_SL_TRANSFORM_RESERVED_NAME_RENAMER_H

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>
#include "gl/sl/stage.h"

namespace Qor {
namespace GL {
namespace SL {

/** Keeps GLSL's reserved words, names beginning with gl_ and names holding
"__" out of the GLSL text.  What the program never sees by name (locals,
parameters, functions, types, members of structs that no interface uses) is
renamed, the same way in every stage, when any version or driver reserves
it; what it binds by name (inputs, outputs, uniforms, buffers, blocks and
their members) is refused with an error at its declaration when the output's
version reserves it.  An in or out block without instance name whose partner
in the stage before or after has one is given one too. */
class ReservedNameRenamer
{
private:
	Module* module = nullptr;
	/** Every name declared anywhere in the module, old and new; gathered at
	the first name needed, as most programs need none. */
	std::unordered_set<std::string> taken;
	bool gathered = false;
	std::map<std::string, std::string> new_names;

public:
	void apply(Module&);

	/** Every word the table holds, whatever the version, in name order. */
	static std::vector<std::string> get_reserved_words();

private:
	std::unordered_set<std::string>& get_taken();
	bool needs_new_name(const std::string&) const;
	const std::string& get_new_name(const std::string&);
	void check_bound_names(Stage&);
	void rename(Stage&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
