/*
 * Reads a texture wrap mode from its text name by way of a table.
 */
#include "gl/pipeline/texture_wrap.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// A new TextureWrap enumerator needs a row to be readable by name.
const Internal::Name<TextureWrap> texture_wrap_names[] =
{
	{ REPEAT, "REPEAT" },
	{ CLAMP_TO_EDGE, "CLAMP_TO_EDGE" },
	{ CLAMP_TO_BORDER, "CLAMP_TO_BORDER" },
	{ MIRRORED_REPEAT, "MIRRORED_REPEAT" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, TextureWrap& value)
{
	Internal::read_name(buf, value, texture_wrap_names, "TextureWrap");
}

} // namespace GL
} // namespace Qor
