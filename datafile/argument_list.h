#ifndef QOR_DATAFILE_ARGUMENT_LIST_H
#define QOR_DATAFILE_ARGUMENT_LIST_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include "datafile/value.h"

namespace Qor {
namespace DataFile {

/**
The arguments of a statement, with the interface of a std::vector.  Most statements have at most
one, which lives inside the list, so that reading them costs no allocation; more go to the heap.
One and not two keeps a statement small enough for the allocator's fast path of small blocks.
*/
class ArgumentList
{
public:
	using value_type = Value;
	using size_type = std::size_t;
	using iterator = Value*;
	using const_iterator = const Value*;

	static constexpr std::uint32_t INLINE_COUNT = 1;

private:
	Value* items;
	std::uint32_t count = 0;
	std::uint32_t room = INLINE_COUNT;
	union
	{
		Value local[INLINE_COUNT];
	};

public:
	ArgumentList(): items(local) { }
	ArgumentList(const ArgumentList& other);
	ArgumentList(ArgumentList&& other) noexcept;
	~ArgumentList()
	{
		clear();
		if(!is_local())
			::operator delete(items);
	}

	ArgumentList& operator=(const ArgumentList& other);
	ArgumentList& operator=(ArgumentList&& other) noexcept;

	size_type size() const { return count; }
	bool empty() const { return !count; }
	size_type capacity() const { return room; }

	Value& operator[](size_type i) { return items[i]; }
	const Value& operator[](size_type i) const { return items[i]; }
	Value& front() { return items[0]; }
	const Value& front() const { return items[0]; }
	Value& back() { return items[count-1]; }
	const Value& back() const { return items[count-1]; }

	iterator begin() { return items; }
	iterator end() { return items+count; }
	const_iterator begin() const { return items; }
	const_iterator end() const { return items+count; }

	void reserve(size_type n);
	void clear() noexcept
	{
		for(Value* v=items+count; v!=items; )
			(--v)->~Value();
		count = 0;
	}

	template<typename... Args>
	Value& emplace_back(Args&&... args)
	{
		if(count==room)
		{
			// Built before the old values move, since args may refer to one of them.
			Value* bigger = allocate(room*2);
			new(bigger+count) Value(std::forward<Args>(args)...);
			move_to(bigger, room*2);
		}
		else
			new(items+count) Value(std::forward<Args>(args)...);
		return items[count++];
	}

	void push_back(const Value& v) { emplace_back(v); }
	void push_back(Value&& v) { emplace_back(std::move(v)); }

private:
	bool is_local() const { return items==local; }
	static Value* allocate(size_type n) { return static_cast<Value*>(::operator new(n*sizeof(Value))); }
	/// Moves the values to storage for n of them and makes it the list's own.
	void move_to(Value* storage, size_type n) noexcept;
	/// Takes the values of other, which is left empty; this must be empty and local.
	void take(ArgumentList& other) noexcept;
};

} // namespace DataFile
} // namespace Qor

#endif
