/*
 * Keeps a path as normalized text plus the offset of each '/' in it, and does path arithmetic on
 * the text alone, without asking the file system. Construction and joining go through
 * add_component(), which changes text and offsets together. Iterators turn the offsets back into
 * component strings, and indexing, slicing and the comparisons of two paths are built on them. The
 * root is the special case throughout: "/" has one separator but also just one component, so
 * counting and stepping test for it.
 */
#include "core/fs/path.h"
#include <stdexcept>

namespace Qor {
namespace FS {

// Feeds the pieces between separators to add_component(). An empty piece counts only at offset 0,
// where it means the root; doubled and trailing separators vanish. "/usr//lib/../bin" arrives as
// "/", "usr", "lib", "..", "bin" and ends as "/usr/bin".
Path::Path(const std::string& text)
{
	std::size_t start = 0;
	while(start<text.size())
	{
		std::size_t sep = text.find_first_of("/\\", start);
		if(sep==std::string::npos)
			sep = text.size();
		if(sep>start)
			add_component(text.substr(start, sep-start));
		else if(sep==0)
			add_component(text.substr(0, 1));
		start = sep+1;
	}
}

int Path::size() const
{
	if(path.empty())
		return 0;
	if(path.size()==1 && path[0]=='/')
		return 1;
	return static_cast<int>(separators.size())+1;
}

std::string Path::component(std::size_t position) const
{
	// In "/usr/bin" the offsets are 0 and 4: position 0 has no text before its separator and is
	// given as "/", position 1 is substr(1, 3) and position 2 starts at 5.
	const std::size_t n_seps = separators.size();
	if(n_seps==0)
		return path;
	if(position==0)
		return separators[0]==0 ? std::string("/") : path.substr(0, separators[0]);
	if(position<n_seps)
		return path.substr(separators[position-1]+1, separators[position]-separators[position-1]-1);
	return path.substr(separators.back()+1);
}

std::size_t Path::last_component_start() const
{
	return separators.empty() ? 0 : separators.back()+1;
}

std::string Path::operator[](int i) const
{
	if(i>=0)
	{
		Iterator it = begin();
		const Iterator stop = end();
		for(; i>0 && it!=stop; --i)
			++it;
		if(it==stop)
			throw std::invalid_argument("Path::operator[]");
		return *it;
	}

	Iterator it = end();
	const Iterator first = begin();
	for(; i<0; ++i)
	{
		if(it==first)
			throw std::invalid_argument("Path::operator[]");
		--it;
	}
	return *it;
}

// comp must be a single component: a separator inside a name would enter the text without its
// offset being recorded.
void Path::add_component(const std::string& comp)
{
	if(comp.empty())
		return;
	if(comp=="/" || comp=="\\")
	{
		path = "/";
		separators.assign(1, 0);
	}
	else if(comp==".")
	{
		if(path.empty())
			path = ".";
	}
	else if(comp=="..")
	{
		if(path.empty() || path==".")
			path = "..";
		else if(path=="/")
			;
		else if(path.compare(last_component_start(), std::string::npos, "..")==0)
		{
			separators.push_back(path.size());
			path += "/..";
		}
		else if(separators.back()==0)
			path.erase(1);
		else
		{
			// Cuts at the last separator: "./a/b" with offsets 1 and 3 becomes "./a" with offset
			// 1. Directly below the root, the branch above keeps the slash and its offset instead.
			path.erase(separators.back());
			separators.pop_back();
		}
	}
	else if(path.empty())
	{
		path = "./"+comp;
		separators.assign(1, 1);
	}
	else if(path=="/")
		path += comp;
	else
	{
		separators.push_back(path.size());
		path += '/';
		path += comp;
	}
}

Path& Path::operator/=(const Path& p)
{
	// Joining a path to itself needs a copy, because add_component() would change the text that
	// the iterator is walking.
	if(&p==this)
		return *this /= Path(p);
	if(p.is_absolute())
		return *this = p;
	for(const std::string& c: p)
		add_component(c);
	return *this;
}

Path Path::operator/(const Path& p) const
{
	Path result(*this);
	result /= p;
	return result;
}

// Rebuilds the slice by joining, so one that starts at a name becomes relative: "/usr/bin" from
// component 1 on gives "./usr/bin". A start beyond the end gives the empty path.
Path Path::subpath(int start, int count) const
{
	Path result;
	Iterator it = begin();
	const Iterator stop = end();
	for(; start>0 && it!=stop; --start)
		++it;
	for(; count!=0 && it!=stop; ++it)
	{
		result /= Path(*it);
		if(count>0)
			--count;
	}
	return result;
}

Path::Iterator::Iterator(const Path& p, bool end):
	path(&p),
	position(end ? p.separators.size() : 0),
	at_end(end || p.empty())
{
	update();
}

void Path::Iterator::update()
{
	if(at_end)
		current.clear();
	else
		current = path->component(position);
}

Path::Iterator& Path::Iterator::operator++()
{
	if(!path || at_end)
		return *this;
	if(position==path->separators.size())
		at_end = true;
	else
	{
		++position;
		// Only the root gets here with a one-character text. Its position has just been raised to
		// 1, which makes the iterator equal to end().
		if(path->path.size()==1)
			at_end = true;
	}
	update();
	return *this;
}

Path::Iterator& Path::Iterator::operator--()
{
	if(!path || path->empty())
		return *this;
	if(at_end)
	{
		// end() already holds the position of the last component, so clearing the flag is enough,
		// except for the root, whose one component is at 0.
		at_end = false;
		if(path->path.size()==1 && path->separators.size()==1)
			position = 0;
	}
	else if(position>0)
		--position;
	update();
	return *this;
}

std::string basename(const Path& p)
{
	return p.empty() ? std::string() : p[-1];
}

Path dirname(const Path& p)
{
	const int n = p.size();
	if(n==0)
		return Path();
	if(n>=2)
		return p.subpath(0, n-1);
	return p.is_absolute() ? Path("/") : Path(".");
}

std::string strip_extension(const std::string& name)
{
	std::size_t dot = name.rfind('.');
	return dot==std::string::npos ? name : name.substr(0, dot);
}

std::string get_extension(const std::string& name)
{
	// The dot stays with the extension, so the two functions split a name without loss: "a.tar.gz"
	// gives "a.tar" and ".gz".
	std::size_t dot = name.rfind('.');
	return dot==std::string::npos ? std::string() : name.substr(dot);
}

namespace {

/// Steps both iterators past the components the two paths share.
void walk_common(Path::Iterator& i, const Path::Iterator& i_end, Path::Iterator& j, const Path::Iterator& j_end)
{
	while(i!=i_end && j!=j_end && *i==*j)
	{
		++i;
		++j;
	}
}

void check_same_kind(const Path& a, const Path& b, const char* function)
{
	if(a.is_absolute()!=b.is_absolute())
		throw std::invalid_argument(function);
}

} // namespace

// From "/usr/lib" to "/usr/share/x", the shared "/" and "usr" are skipped, "lib" turns into ".."
// and the result is "../share/x". Equal paths give the empty path.
Path relative(const Path& path, const Path& base)
{
	check_same_kind(path, base, "FS::relative");
	Path::Iterator i = path.begin(), i_end = path.end();
	Path::Iterator j = base.begin(), j_end = base.end();
	walk_common(i, i_end, j, j_end);
	Path result;
	for(; j!=j_end; ++j)
		result /= Path("..");
	for(; i!=i_end; ++i)
		result /= Path(*i);
	return result;
}

Path common_ancestor(const Path& a, const Path& b)
{
	// An absolute and a relative path already differ in their first component, so they give the
	// empty path rather than an exception.
	Path result;
	Path::Iterator i = a.begin(), i_end = a.end();
	Path::Iterator j = b.begin(), j_end = b.end();
	for(; i!=i_end && j!=j_end && *i==*j; ++i, ++j)
		result /= Path(*i);
	return result;
}

int descendant_depth(const Path& path, const Path& parent)
{
	check_same_kind(path, parent, "FS::descendant_depth");
	Path::Iterator i = path.begin(), i_end = path.end();
	Path::Iterator j = parent.begin(), j_end = parent.end();
	walk_common(i, i_end, j, j_end);
	// Components left over in parent mean that path ended early or branched off. Equal paths use
	// up both iterators and give 0.
	if(j!=j_end)
		return -1;
	int depth = 0;
	for(; i!=i_end; ++i)
		++depth;
	return depth;
}

} // namespace FS
} // namespace Qor
