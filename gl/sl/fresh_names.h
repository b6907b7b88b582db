#ifndef QOR_GL_SL_FRESH_NAMES_H
#define QOR_GL_SL_FRESH_NAMES_H

#include <string>
#include <unordered_set>

namespace Qor {
namespace GL {
namespace SL {

struct Stage;

/** The names a stage's declarations held when first asked for, and those
given or held since: kept by the stage for every pass of a compile, so that
the stage is walked once.  A name whose declaration went stays taken. */
struct FreshNameSet
{
	std::unordered_set<std::string> taken;
	bool gathered = false;
	/** Walks of the stage for its names, which forget does not reset. */
	unsigned gatherings = 0;

	/** For a pass that declares names past the passes' FreshNames. */
	void forget() { taken.clear(); gathered = false; }
};

/** Names for what a pass makes or renames that no declaration of the stage
holds, whatever its scope: a made name can then neither hide nor be hidden
by a variable, function or type anywhere.  The stage's names are gathered at
the first request of the compile, so a compile whose passes make none walks
nothing more, and every pass after it finds them current. */
class FreshNames
{
private:
	Stage& stage;

public:
	explicit FreshNames(Stage& s): stage(s) { }

	/** The base when nothing holds it, else the base with "_1", "_2" and so
	on; a base starting with gl_ gets a leading underscore first, and runs of
	underscores become one.  The name given is held from then on. */
	std::string get(const std::string& base);

	/** Whether a declaration of the stage, or an earlier get, holds the name. */
	bool is_taken(const std::string&);

	/** Takes a name that a pass declares without get, once the stage's
	names are gathered; before, the gathering finds it. */
	void hold(const std::string&);

private:
	void gather();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
