#ifndef QOR_GL_SL_NODE_POOL_H
#define QOR_GL_SL_NODE_POOL_H

#include <cstddef>

namespace Qor {
namespace GL {
namespace SL {

/** Memory for syntax nodes and the entries of node lists.  A compile makes
and drops nodes by the thousand (copies of the built-ins, inlined copies,
removals), and the general allocator's bookkeeping for them cost more than
many passes' own work.  Each thread that made nodes keeps the blocks it frees,
by size and up to a bound, for the next ones. */
void* allocate_node_memory(std::size_t);
void release_node_memory(void*, std::size_t) noexcept;

/** Takes the entries of node lists from the same blocks as the nodes. */
template<typename T>
struct NodePoolAllocator
{
	using value_type = T;

	NodePoolAllocator() noexcept = default;
	template<typename U>
	NodePoolAllocator(const NodePoolAllocator<U>&) noexcept { }

	T* allocate(std::size_t n) { return static_cast<T*>(allocate_node_memory(n*sizeof(T))); }
	void deallocate(T* p, std::size_t n) noexcept { release_node_memory(p, n*sizeof(T)); }

	template<typename U>
	bool operator==(const NodePoolAllocator<U>&) const noexcept { return true; }
	template<typename U>
	bool operator!=(const NodePoolAllocator<U>&) const noexcept { return false; }
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
