/*
 * Reads a texture filter from its text name by way of a table.
 */
#include "gl/pipeline/texture_filter.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// In the two-part names the first word is the filtering within a mipmap level, the last the
// filtering between levels.
const Internal::Name<TextureFilter> texture_filter_names[] =
{
	{ NEAREST, "NEAREST" },
	{ LINEAR, "LINEAR" },
	{ NEAREST_MIPMAP_NEAREST, "NEAREST_MIPMAP_NEAREST" },
	{ NEAREST_MIPMAP_LINEAR, "NEAREST_MIPMAP_LINEAR" },
	{ LINEAR_MIPMAP_NEAREST, "LINEAR_MIPMAP_NEAREST" },
	{ LINEAR_MIPMAP_LINEAR, "LINEAR_MIPMAP_LINEAR" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, TextureFilter& value)
{
	Internal::read_name(buf, value, texture_filter_names, "TextureFilter");
}

} // namespace GL
} // namespace Qor
