#ifndef QOR_GL_SL_SOURCE_MAP_H
#define QOR_GL_SL_SOURCE_MAP_H

#include <string>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** Names of a module's sources by source index, and the rewriting of driver
logs from source numbers to those names. */
struct SourceMap
{
	unsigned base_index = 0;
	/** Names of base_index, base_index+1, ...; an empty name means none. */
	std::vector<std::string> names;

	/** An empty string for an index without a name. */
	const std::string& get_name(unsigned index) const;
	void set_name(unsigned index, const std::string& name);
	/** Takes over every non-empty name of the other map. */
	void merge_from(const SourceMap&);
	/** Rewrites the source and line numbers of a driver info log to names
	and lines; other lines pass unchanged, empty ones are dropped. */
	std::string translate_errors(const std::string& log) const;
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
