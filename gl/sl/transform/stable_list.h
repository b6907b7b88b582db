#ifndef QOR_GL_SL_TRANSFORM_STABLE_LIST_H
#define QOR_GL_SL_TRANSFORM_STABLE_LIST_H

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {

/** Records that stay in place as more are added, stored in chunks that
double in size: a pass adds thousands of them per run, too many for an
allocation each or for the small fixed chunks of a deque. */
template<typename T>
class StableList
{
private:
	static constexpr std::size_t first_chunk = 64;
	static constexpr std::size_t largest_chunk = 4096;

	/** Each chunk is reserved up front and never grows past it. */
	std::vector<std::vector<T>> chunks;

public:
	template<typename... Args>
	T& emplace_back(Args&&... args)
	{
		if(chunks.empty() || chunks.back().size()==chunks.back().capacity())
		{
			std::size_t n = (chunks.empty() ? first_chunk : std::min(chunks.back().capacity()*2, largest_chunk));
			chunks.emplace_back();
			chunks.back().reserve(n);
		}
		return chunks.back().emplace_back(std::forward<Args>(args)...);
	}

	/** Calls f on every record in the order added. */
	template<typename F>
	void for_each(F&& f)
	{
		for(std::vector<T>& c: chunks)
			for(T& t: c)
				f(t);
	}
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
