#ifndef QOR_GL_DETAIL_SMALL_LIST_H
#define QOR_GL_DETAIL_SMALL_LIST_H

#include <cstdint>
#include "gl/error.h"

namespace Qor {
namespace GL {
namespace Internal {

/// Base of the format values: up to N codes in order, kept by value.
template<typename T, unsigned N>
class SmallList
{
protected:
	std::uint8_t count = 0;
	T items[N] = { };

	SmallList() = default;
	explicit SmallList(T first): count(1) { items[0] = first; }

	/// invalid_operation with the caller's name when the list is full.
	void push(T item, const char* caller)
	{
		if(count>=N)
			throw invalid_operation(caller);
		items[count++] = item;
	}

	/// The last item becomes f(last); invalid_operation with the caller's name on an empty list.
	template<typename F>
	void replace_last(F f, const char* caller)
	{
		if(count==0)
			throw invalid_operation(caller);
		items[count-1] = f(items[count-1]);
	}

	/// A copy of the derived list d with item pushed.
	template<typename Derived>
	static Derived pushed(const Derived& d, T item, const char* caller)
	{
		Derived r = d;
		r.push(item, caller);
		return r;
	}

	/// A copy of the derived list d with its last item replaced by f(last).
	template<typename Derived, typename F>
	static Derived with_last(const Derived& d, F f, const char* caller)
	{
		Derived r = d;
		r.replace_last(f, caller);
		return r;
	}

public:
	unsigned size() const { return count; }
	bool empty() const { return count==0; }
	T operator[](unsigned i) const { return items[i]; }
	const T* begin() const { return items; }
	const T* end() const { return items+count; }

	/// Equal counts and equal codes up to the count.
	bool operator==(const SmallList& other) const
	{
		if(count!=other.count)
			return false;
		for(unsigned i=0; i<count; ++i)
			if(items[i]!=other.items[i])
				return false;
		return true;
	}

	bool operator!=(const SmallList& other) const { return !(*this==other); }
};

} // namespace Internal
} // namespace GL
} // namespace Qor

#endif
