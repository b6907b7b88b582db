#ifndef QOR_GL_TAG_H
#define QOR_GL_TAG_H

#include <cstdint>
#include <string>

namespace Qor {

class ConversionBuffer;

namespace GL {

/**
The 32-bit FNV-1a hash of a name, used in place of the name wherever names are
looked up every frame.  The empty name hashes to 0, as a default tag does.
*/
struct Tag
{
	std::uint32_t id = 0;

	constexpr Tag() = default;
	/// A null or empty name gives 0.
	constexpr Tag(const char* name): id(name && *name ? hash(name, 0, true) : 0) { }
	/// Hashes every byte of the string, embedded zero bytes too.
	Tag(const std::string& name): id(name.empty() ? 0 : hash(name.data(), name.size(), false)) { }

	/// "Tag(<unsigned value>)".
	std::string str() const;

	constexpr bool operator==(Tag other) const { return id==other.id; }
	constexpr bool operator!=(Tag other) const { return id!=other.id; }
	constexpr bool operator<(Tag other) const { return id<other.id; }

private:
	static constexpr std::uint32_t hash(const char* p, std::size_t size, bool to_zero)
	{
		std::uint32_t h = 0x811C9DC5u;
		for(std::size_t i=0; to_zero ? p[i]!=0 : i<size; ++i)
		{
			h ^= static_cast<unsigned char>(p[i]);
			h *= 16777619u;
		}
		return h;
	}
};

void operator<<(ConversionBuffer& buf, Tag tag);

} // namespace GL
} // namespace Qor

#endif
