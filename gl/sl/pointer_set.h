#ifndef QOR_GL_SL_POINTER_SET_H
#define QOR_GL_SL_POINTER_SET_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** Fibonacci hashing of an address: the top bits of its product with the
golden ratio spread aligned addresses, alike in their low bits, evenly. */
inline std::uint64_t pointer_hash(const void* p)
{
	return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))*0x9E3779B97F4A7C15ull;
}

/** A set of pointers in one open-addressed table.  The resolvers and passes
fill and drop sets of functions and statements on every run; a heap node per
entry, as a node-based set takes, cost more than their lookups.  Iteration
order is that of the table, as unspecified as a hash set's. */
template<typename T>
class PointerSet
{
	static_assert(std::is_pointer_v<T>, "PointerSet holds pointers");

public:
	using value_type = T;
	using size_type = std::size_t;

	class const_iterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = T;
		using difference_type = std::ptrdiff_t;
		using pointer = const T*;
		using reference = const T&;

	private:
		const PointerSet* set = nullptr;
		// The null entry, kept outside the table, comes before slot 0.
		std::ptrdiff_t index = 0;

		friend class PointerSet;
		const_iterator(const PointerSet* s, std::ptrdiff_t i): set(s), index(i) { skip(); }

		void skip()
		{
			if(index<0 && !set->has_null)
				index = 0;
			std::ptrdiff_t n = set->slots.size();
			while(index>=0 && index<n && !set->slots[index])
				++index;
		}

	public:
		const_iterator() = default;

		reference operator*() const { return (index<0 ? null_entry : set->slots[index]); }
		const_iterator& operator++() { ++index; skip(); return *this; }
		const_iterator operator++(int) { const_iterator old = *this; ++*this; return old; }
		bool operator==(const const_iterator& other) const { return index==other.index; }
		bool operator!=(const const_iterator& other) const { return index!=other.index; }
	};
	using iterator = const_iterator;

private:
	static constexpr T null_entry = nullptr;

	// Empty slots are null; null itself is kept as a flag.
	std::vector<T> slots;
	std::size_t n_entries = 0;
	bool has_null = false;

public:
	PointerSet() = default;
	PointerSet(std::initializer_list<T> values) { for(T v: values) insert(v); }

	const_iterator begin() const { return const_iterator(this, -1); }
	const_iterator end() const { return const_iterator(this, slots.size()); }

	size_type size() const { return n_entries+has_null; }
	bool empty() const { return !size(); }

	void clear()
	{
		// The table keeps its room: most sets are filled again at once.
		if(n_entries)
			std::fill(slots.begin(), slots.end(), nullptr);
		n_entries = 0;
		has_null = false;
	}

	size_type count(T value) const
	{
		if(!value)
			return has_null;
		if(!n_entries)
			return 0;
		for(std::size_t i=home(value); ; i=next(i))
		{
			if(slots[i]==value)
				return 1;
			if(!slots[i])
				return 0;
		}
	}

	std::pair<const_iterator, bool> insert(T value)
	{
		if(!value)
		{
			bool inserted = !has_null;
			has_null = true;
			return { const_iterator(this, -1), inserted };
		}
		if((n_entries+1)*2>slots.size())
			rehash(slots.empty() ? 16 : slots.size()*2);
		std::size_t i = home(value);
		for(; slots[i]; i=next(i))
			if(slots[i]==value)
				return { const_iterator(this, i), false };
		slots[i] = value;
		++n_entries;
		return { const_iterator(this, i), true };
	}

	/** Makes room for n entries in all, so that inserting up to them moves
	nothing. */
	void reserve(size_type n)
	{
		std::size_t size = (slots.empty() ? 16 : slots.size());
		while((n+1)*2>size)
			size *= 2;
		if(size>slots.size())
			rehash(size);
	}

	template<typename I>
	void insert(I first, I last)
	{
		for(; first!=last; ++first)
			insert(*first);
	}

	size_type erase(T value)
	{
		if(!value)
		{
			bool erased = has_null;
			has_null = false;
			return erased;
		}
		if(!n_entries)
			return 0;
		std::size_t i = home(value);
		for(; slots[i]!=value; i=next(i))
			if(!slots[i])
				return 0;
		// Entries after the hole that could live nearer their home move back into it.
		for(std::size_t j=next(i); slots[j]; j=next(j))
		{
			std::size_t h = home(slots[j]);
			if((j>i && (h<=i || h>j)) || (j<i && h<=i && h>j))
			{
				slots[i] = slots[j];
				i = j;
			}
		}
		slots[i] = nullptr;
		--n_entries;
		return 1;
	}

	friend bool operator==(const PointerSet& a, const PointerSet& b)
	{
		if(a.size()!=b.size())
			return false;
		for(T v: a)
			if(!b.count(v))
				return false;
		return true;
	}
	friend bool operator!=(const PointerSet& a, const PointerSet& b) { return !(a==b); }

private:
	std::size_t home(T value) const
	{
		return static_cast<std::size_t>(pointer_hash(value)>>32)&(slots.size()-1);
	}

	std::size_t next(std::size_t i) const { return (i+1)&(slots.size()-1); }

	void rehash(std::size_t size)
	{
		std::vector<T> old(size, nullptr);
		old.swap(slots);
		n_entries = 0;
		for(T v: old)
			if(v)
			{
				std::size_t i = home(v);
				for(; slots[i]; i=next(i)) ;
				slots[i] = v;
				++n_entries;
			}
	}
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
