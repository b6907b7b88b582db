/*
 * Holds the copying, moving and growing of a list whose values live either in its own local slot
 * or in a heap block. Heap blocks are raw memory, so values are constructed and destroyed by hand,
 * apart from freeing the block.
 */
#include "datafile/argument_list.h"

namespace Qor {
namespace DataFile {

// Once the delegated constructor finishes, the destructor cleans up if copying a value throws.
ArgumentList::ArgumentList(const ArgumentList& other):
	ArgumentList()
{
	reserve(other.count);
	for(const Value& v: other)
		emplace_back(v);
}

ArgumentList::ArgumentList(ArgumentList&& other) noexcept:
	ArgumentList()
{
	take(other);
}

ArgumentList& ArgumentList::operator=(const ArgumentList& other)
{
	if(&other!=this)
	{
		// Copying first leaves this list unchanged if it throws.
		ArgumentList copy(other);
		*this = std::move(copy);
	}
	return *this;
}

ArgumentList& ArgumentList::operator=(ArgumentList&& other) noexcept
{
	if(&other!=this)
	{
		clear();
		// take() needs an empty, local list.
		if(!is_local())
		{
			::operator delete(items);
			items = local;
			room = INLINE_COUNT;
		}
		take(other);
	}
	return *this;
}

void ArgumentList::reserve(size_type n)
{
	if(n>room)
		move_to(allocate(n), n);
}

void ArgumentList::move_to(Value* storage, size_type n) noexcept
{
	for(std::uint32_t i=0; i<count; ++i)
	{
		new(storage+i) Value(std::move(items[i]));
		items[i].~Value();
	}
	if(!is_local())
		::operator delete(items);
	items = storage;
	room = n;
}

void ArgumentList::take(ArgumentList& other) noexcept
{
	if(other.is_local())
	{
		for(std::uint32_t i=0; i<other.count; ++i)
		{
			new(local+i) Value(std::move(other.local[i]));
			other.local[i].~Value();
		}
	}
	else
	{
		// The heap block changes hands whole; its values do not move.
		items = other.items;
		room = other.room;
		other.items = other.local;
		other.room = INLINE_COUNT;
	}
	count = other.count;
	other.count = 0;
}

} // namespace DataFile
} // namespace Qor
