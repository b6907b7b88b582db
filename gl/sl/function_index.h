#ifndef QOR_GL_SL_FUNCTION_INDEX_H
#define QOR_GL_SL_FUNCTION_INDEX_H

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

struct FunctionDeclaration;

/** The function resolver's record of a stage's top-level function
declarations, kept between its runs so that a settled stage is not keyed
again on every run.  Times count the declarations in content order: a call
in the body of the declaration met at time t sees the function map as it
stood right after that declaration.  Copies start empty, as their nodes
differ. */
class FunctionIndex
{
public:
	using Stamped = std::pair<unsigned, FunctionDeclaration*>;

	struct Entry
	{
		/** The declarations under the key, in content order. */
		std::vector<Stamped> declarations;
		/** The key's value from each time on; empty when nothing is met yet. */
		std::vector<Stamped> values;

		FunctionDeclaration* get_at(unsigned time) const;
		/** Replays the declarations after one of them was removed. */
		void replay();
	};

	/** By key, in key order for the overload scan. */
	std::map<std::string, Entry> entries;
	/** The same entries by hash, for the exact lookup of every call. */
	std::unordered_map<std::string_view, Entry*> hashed;
	/** The declarations met by the last full run, in content order, with their times. */
	std::vector<Stamped> sequence;
	/** Keys whose entry in the stage's function map is stale after a removal. */
	std::vector<std::string> stale_keys;
	/** The last full run settled every declaration; unset when the nodes moved. */
	bool valid = false;

	FunctionIndex() = default;
	FunctionIndex(const FunctionIndex&) { }
	FunctionIndex& operator=(const FunctionIndex&) = delete;

	void clear();
	Entry& get_entry(const std::string& key);
	Entry* find_entry(std::string_view key) const;
	/** Drops a declaration removed from the stage's content. */
	void forget(const FunctionDeclaration&);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
