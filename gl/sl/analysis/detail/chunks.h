#ifndef QOR_GL_SL_ANALYSIS_DETAIL_CHUNKS_H
#define QOR_GL_SL_ANALYSIS_DETAIL_CHUNKS_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** Records that stay in place, made in growing chunks and used again
after a clear.  Nothing is allocated before the first record. */
template<typename T>
class Chunks
{
private:
	std::vector<std::vector<T>> chunks;
	/** The chunk being filled and how much of it is used. */
	std::size_t current = 0;
	std::size_t used = 0;
	/** The records in the chunks before the current one. */
	std::size_t n_before = 0;

public:
	/** The next record, as the last user left it.  A chunk has its room at
	once but makes its records as they are first asked for. */
	T& next()
	{
		if(current<chunks.size() && used==chunks[current].capacity())
		{
			n_before += used;
			++current;
			used = 0;
		}
		if(current==chunks.size())
		{
			chunks.emplace_back();
			chunks.back().reserve(current ? std::min<std::size_t>(chunks[current-1].capacity()*2, 4096) : 32);
		}
		std::vector<T>& chunk = chunks[current];
		if(used==chunk.size())
			chunk.emplace_back();
		return chunk[used++];
	}

	/** The records handed out since the last clear. */
	std::size_t size() const { return n_before+used; }
	void clear() { current = 0; used = 0; n_before = 0; }

	template<typename F>
	void for_each(F&& f) const
	{
		for(std::size_t i=0; i<chunks.size() && i<=current; ++i)
			for(std::size_t j=0; j<(i<current ? chunks[i].size() : used); ++j)
				f(chunks[i][j]);
	}
};

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
