#ifndef QOR_GL_SL_FRESH_NAMES_H
#define QOR_GL_SL_FRESH_NAMES_H

#include <string>
#include <unordered_set>

namespace Qor {
namespace GL {
namespace SL {

struct Stage;

/** Names for what a pass makes or renames that no declaration of the stage
holds, whatever its scope: a made name can then neither hide nor be hidden
by a variable, function or type anywhere.  The stage's names are gathered at
the first request, once, so a pass that makes none walks nothing more. */
class FreshNames
{
private:
	Stage& stage;
	std::unordered_set<std::string> taken;
	bool gathered = false;

public:
	explicit FreshNames(Stage& s): stage(s) { }

	/** The base when nothing holds it, else the base with "_1", "_2" and so
	on; a base starting with gl_ gets a leading underscore first, and runs of
	underscores become one.  The name given is held from then on. */
	std::string get(const std::string& base);

	/** Whether a declaration of the stage, or an earlier get, holds the name. */
	bool is_taken(const std::string&);

private:
	void gather();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
