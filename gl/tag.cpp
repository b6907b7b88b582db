/*
 * Turns a tag into readable text, as a string or into a conversion buffer.
 */
#include "gl/tag.h"
#include "core/format.h"

namespace Qor {
namespace GL {

std::string Tag::str() const
{
	return format("Tag(%d)", id);
}

void operator<<(ConversionBuffer& buf, Tag tag)
{
	buf.set_result(tag.str());
}

} // namespace GL
} // namespace Qor
