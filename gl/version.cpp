#include "gl/version.h"
#include "core/lexical_cast.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {

Version::Version(const std::string &text)
{
	std::vector<std::string> parts = split(text, '.');
	// Numbers are kept in 16 bits; higher bits are dropped.
	if(parts.size()>=1)
		major = static_cast<unsigned short>(lexical_cast<unsigned>(parts[0]));
	if(parts.size()>=2)
		minor = static_cast<unsigned short>(lexical_cast<unsigned>(parts[1]));
}

} // namespace GL
} // namespace Qor
