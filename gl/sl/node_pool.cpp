#include "gl/sl/node_pool.h"
#include <new>

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Under the address sanitizer every block goes back at once, so that a node used after its deletion is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool keep_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool keep_blocks = false;
#else
constexpr bool keep_blocks = true;
#endif
#else
constexpr bool keep_blocks = true;
#endif

// Blocks are kept by size in steps of 16 bytes, up to 624; larger ones are rare.
constexpr std::size_t granule = 16;
constexpr std::size_t n_classes = 40;
// What one size may hold back from the rest of the program.
constexpr std::size_t class_capacity = 512*1024;

struct FreeBlock
{
	FreeBlock* next;
};

/* Zero-initialised and trivially destructible: it stays usable until the
thread ends, so that blocks freed after the owner below are handled too. */
struct FreeLists
{
	FreeBlock* first[n_classes];
	std::size_t bytes[n_classes];
	bool owned;
	bool closed;
};

thread_local FreeLists free_lists;

/** Gives the kept blocks back when the thread ends; later ones go back at once. */
struct FreeListOwner
{
	~FreeListOwner()
	{
		for(FreeBlock*& first: free_lists.first)
			while(FreeBlock* block = first)
			{
				first = block->next;
				::operator delete(block);
			}
		free_lists.closed = true;
	}
};

void take_ownership()
{
	thread_local FreeListOwner owner;
	free_lists.owned = true;
}

}

void* allocate_node_memory(std::size_t size)
{
	std::size_t c = (size+granule-1)/granule;
	if(!keep_blocks || c>=n_classes)
		return ::operator new(size);

	if(FreeBlock* block = free_lists.first[c])
	{
		free_lists.first[c] = block->next;
		free_lists.bytes[c] -= c*granule;
		return block;
	}
	// Only a thread that makes nodes keeps blocks, so that its owner releases them.
	if(!free_lists.owned && !free_lists.closed)
		take_ownership();
	return ::operator new(c*granule);
}

void release_node_memory(void* p, std::size_t size) noexcept
{
	std::size_t c = (size+granule-1)/granule;
	if(keep_blocks && c<n_classes && free_lists.owned && !free_lists.closed && free_lists.bytes[c]<class_capacity)
	{
		FreeBlock* block = static_cast<FreeBlock*>(p);
		block->next = free_lists.first[c];
		free_lists.first[c] = block;
		free_lists.bytes[c] += c*granule;
		return;
	}
	::operator delete(p);
}

} // namespace SL
} // namespace GL
} // namespace Qor
