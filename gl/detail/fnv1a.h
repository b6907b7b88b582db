#ifndef QOR_GL_DETAIL_FNV1A_H
#define QOR_GL_DETAIL_FNV1A_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor {
namespace GL {

/** A running 32-bit FNV-1a hash; integers go in as little-endian bytes. */
class Fnv1a
{
private:
	std::uint32_t h = 0x811C9DC5U;

public:
	void feed(const void* data, std::size_t size)
	{
		const unsigned char* p = static_cast<const unsigned char*>(data);
		for(std::size_t i=0; i<size; ++i)
		{
			h ^= p[i];
			h *= 16777619U;
		}
	}

	void feed(const std::string& s) { feed(s.data(), s.size()); }

	void feed_u32(std::uint32_t v)
	{
		for(unsigned i=0; i<4; ++i)
		{
			const unsigned char b = (v>>(i*8))&0xFF;
			feed(&b, 1);
		}
	}

	/** Counts go in as eight bytes. */
	void feed_count(std::uint64_t v)
	{
		feed_u32(static_cast<std::uint32_t>(v));
		feed_u32(static_cast<std::uint32_t>(v>>32));
	}

	std::uint32_t get() const { return h; }
};

} // namespace GL
} // namespace Qor

#endif
