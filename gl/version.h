#ifndef QOR_GL_VERSION_H
#define QOR_GL_VERSION_H

#include <string>

namespace Qor {
namespace GL {

/** An OpenGL or GLSL version; compared major number first. */
struct Version
{
	unsigned short major = 0;
	unsigned short minor = 0;

	Version() = default;
	constexpr Version(unsigned short ma, unsigned short mi): major(ma), minor(mi) { }
	/** Reads "major.minor"; further pieces are ignored, a text without a
	dot gives minor 0.  Non-numeric pieces raise lexical_error. */
	explicit Version(const std::string &);

	bool operator>=(const Version &other) const
	{ return major>other.major || (major==other.major && minor>=other.minor); }
	bool operator<(const Version &other) const { return !(*this>=other); }
	bool operator==(const Version &other) const { return major==other.major && minor==other.minor; }
	bool operator!=(const Version &other) const { return !(*this==other); }
};

} // namespace GL
} // namespace Qor

#endif
