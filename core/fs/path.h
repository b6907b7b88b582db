#ifndef QOR_CORE_FS_PATH_H
#define QOR_CORE_FS_PATH_H

#include <cstddef>
#include <string>
#include <vector>

namespace Qor {
namespace FS {

/**
A file-system path in normal form: absolute paths start with "/", relative ones with "." or
"..", named components of a relative path follow a leading "./", "." and ".." are resolved
lexically and '\' reads as a separator.  The separator offsets are kept beside the text so that
components are reached without rescanning.
*/
class Path
{
public:
	/// Walks the components; the path must outlive the iterator and stay unchanged.
	class Iterator
	{
	private:
		const Path* path = nullptr;
		std::size_t position = 0;
		bool at_end = true;
		std::string current;

		Iterator(const Path& p, bool end);
		void update();

		friend class Path;

	public:
		Iterator() = default;

		const std::string& operator*() const { return current; }
		const std::string* operator->() const { return &current; }
		Iterator& operator++();
		Iterator& operator--();
		bool operator==(const Iterator& other) const
		{ return position==other.position && at_end==other.at_end; }
		bool operator!=(const Iterator& other) const { return !(*this==other); }
	};

private:
	std::string path;
	std::vector<std::size_t> separators;

public:
	/// The empty path.
	Path() = default;
	Path(const std::string& text);
	Path(const char* text): Path(std::string(text)) { }

	const std::string& str() const { return path; }
	bool empty() const { return path.empty(); }
	int size() const;
	bool is_absolute() const { return !path.empty() && path[0]=='/'; }

	/// Component i from the front, or from the back for negative i (-1 is the last one).
	std::string operator[](int i) const;

	Iterator begin() const { return Iterator(*this, false); }
	Iterator end() const { return Iterator(*this, true); }

	/// Appends one component: "/" makes the root, "." is dropped, ".." climbs.
	void add_component(const std::string& component);

	/// Joins p below this path; an absolute p replaces it.
	Path& operator/=(const Path& p);
	Path operator/(const Path& p) const;

	/// count components from component start; a negative count takes the rest.
	Path subpath(int start, int count) const;

	bool operator==(const Path& other) const { return path==other.path; }
	bool operator!=(const Path& other) const { return path!=other.path; }
	bool operator<(const Path& other) const { return path<other.path; }
	bool operator>(const Path& other) const { return path>other.path; }

private:
	std::string component(std::size_t position) const;
	std::size_t last_component_start() const;
};

/// The last component; the empty string for the empty path.
std::string basename(const Path& p);
/// All but the last component: "." for a single relative component, "/" for the root.
Path dirname(const Path& p);

/// The text before its last '.', or all of it when there is none.
std::string strip_extension(const std::string& name);
/// The text from its last '.' on, or the empty string when there is none.
std::string get_extension(const std::string& name);

/// The path that leads from base to path; both absolute or both relative.
Path relative(const Path& path, const Path& base);
/// The leading components that a and b share.
Path common_ancestor(const Path& a, const Path& b);
/// How many components path lies below parent, or -1 when it is not below it.
int descendant_depth(const Path& path, const Path& parent);

} // namespace FS
} // namespace Qor

#endif
