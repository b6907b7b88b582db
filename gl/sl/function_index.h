#ifndef QOR_GL_SL_FUNCTION_INDEX_H
#define QOR_GL_SL_FUNCTION_INDEX_H

#include <map>
#include <string>
#include <string_view>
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
	struct Stamped
	{
		unsigned time = 0;
		/** The key names the declaration from its time on, until the next
		one so marked. */
		bool value = false;
		FunctionDeclaration* declaration = nullptr;
	};

	/** No entry, in the places below. */
	static constexpr unsigned NONE = ~0U;

	struct Entry
	{
		std::string key;
		/** The length of the function name at the start of the key. */
		std::size_t name_length = 0;
		std::size_t hash = 0;
		std::size_t name_hash = 0;
		/** Another entry of the same name, for the overload scan. */
		unsigned next_overload = NONE;
		/** The declarations under the key, in content order. */
		std::vector<Stamped> declarations;
		/** Listed among the stale entries. */
		bool stale = false;

		std::string_view get_name() const { return std::string_view(key).substr(0, name_length); }
		FunctionDeclaration* get_at(unsigned time) const;
		/** What the key names after the last declaration; null when every
		declaration was removed. */
		FunctionDeclaration* get_value() const { return get_at(~0U); }
		/** Replays the declarations after one of them was removed. */
		void replay();
	};

	/** A declaration met by the last full run. */
	struct Sequenced
	{
		unsigned time = 0;
		/** Null once removed, until the sequence is compacted. */
		FunctionDeclaration* declaration = nullptr;
		unsigned entry = NONE;
	};

	/** In the order the keys were met, named by their places.  An entry
	stays until the next full run, so that the sequence and the stale list
	may name it. */
	std::vector<Entry> entries;
	/** The declarations met by the last full run, in content order. */
	std::vector<Sequenced> sequence;
	/** Entries whose key in the stage's function map is stale after a removal. */
	std::vector<unsigned> stale_entries;
	/** The last full run settled every declaration; unset when the nodes moved. */
	bool valid = false;

private:
	/* The entries by the hash of their keys, and the first of each name by
	the hash of the name, open-addressed in tables of a power of two: a full
	run keys every declaration, and a heap node per key cost more than the
	lookups of the calls. */
	std::vector<unsigned> slots;
	std::vector<unsigned> name_slots;
	std::size_t n_forgotten = 0;
	/** Where the next removed declaration is looked for first: a removal
	goes through the content in order. */
	std::size_t forget_hint = 0;

public:
	FunctionIndex() = default;
	FunctionIndex(const FunctionIndex&) { }
	FunctionIndex& operator=(const FunctionIndex&) = delete;

	void clear();
	/** Makes room for n keys, so that adding up to them moves nothing. */
	void reserve(std::size_t n);
	/** The place of a key's entry, the key holding a signature; a new one
	if none. */
	unsigned get_entry(const std::string& key);
	/** An entry, valid until the next is added; null if none. */
	const Entry* find_entry(std::string_view key) const;
	/** One of the entries of a function name; get_next_overload gives the others. */
	const Entry* find_overloads(std::string_view name) const;
	const Entry* get_next_overload(const Entry& e) const { return (e.next_overload!=NONE ? &entries[e.next_overload] : nullptr); }
	/** Drops a declaration removed from the stage's content, and erases its
	key from the function map where the key names it. */
	void forget(const FunctionDeclaration&, std::map<std::string, FunctionDeclaration*>& functions);
	/** Closes the gaps the removed declarations left in the sequence. */
	void compact();

private:
	unsigned& find_slot(std::string_view key, std::size_t hash) const;
	unsigned& find_name_slot(std::string_view name, std::size_t hash) const;
	const Entry* get(unsigned place) const { return (place!=NONE ? &entries[place] : nullptr); }
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
