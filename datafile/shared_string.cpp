/*
 * Holds the out-of-line part of the string: building texts, and counting the references to blocks
 * that copies share. The last reference dropped frees the block.
 */
#include "datafile/shared_string.h"
#include <atomic>
#include <cstring>
#include <new>
#include <ostream>

namespace Qor {
namespace DataFile {

struct SharedString::Block
{
	std::atomic<unsigned long> refs;
	std::size_t size;

	// The text lies directly behind the block header, in the same allocation.
	char* text() { return reinterpret_cast<char*>(this+1); }
};

SharedString& SharedString::assign_shared(std::string_view text)
{
	// The text may be this one's own.
	SharedString copy(text);
	return *this = std::move(copy);
}

const char* SharedString::shared_data() const
{
	return block()->text();
}

std::size_t SharedString::shared_size() const
{
	return block()->size;
}

void SharedString::assign(std::string_view text)
{
	// Fourteen characters still fit inside the object; fifteen need a block.
	if(text.size()<=LOCAL_MAX)
	{
		std::memcpy(local, text.data(), text.size());
		local[text.size()] = 0;
		set_tag(text.size());
		return;
	}

	void* memory = ::operator new(sizeof(Block)+text.size()+1);
	Block* b = new(memory) Block{ { 1 }, text.size() };
	std::memcpy(b->text(), text.data(), text.size());
	b->text()[text.size()] = 0;
	set_block(b);
}

void SharedString::retain() noexcept
{
	// Relaxed order is enough, since the string being copied already keeps the block alive.
	block()->refs.fetch_add(1, std::memory_order_relaxed);
}

void SharedString::drop() noexcept
{
	Block* b = block();
	if(b->refs.fetch_sub(1, std::memory_order_acq_rel)==1)
	{
		b->~Block();
		::operator delete(b);
	}
}

std::ostream& operator<<(std::ostream& out, const SharedString& text)
{
	return out.write(text.data(), text.size());
}

} // namespace DataFile
} // namespace Qor
