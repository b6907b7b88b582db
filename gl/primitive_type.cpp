/*
 * Converts primitive types between enum values and text, using one table for both directions.
 */
#include "gl/primitive_type.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// Holds one row for each PrimitiveType enumerator; a new one needs a row here before it can be
// converted by name.
const Internal::Name<PrimitiveType> primitive_names[] =
{
	{ POINTS, "POINTS" },
	{ LINES, "LINES" },
	{ LINE_STRIP, "LINE_STRIP" },
	{ TRIANGLES, "TRIANGLES" },
	{ TRIANGLE_STRIP, "TRIANGLE_STRIP" },
	{ TRIANGLE_FAN, "TRIANGLE_FAN" },
	{ PATCHES, "PATCHES" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, PrimitiveType& type)
{
	Internal::read_name(buf, type, primitive_names, "PrimitiveType");
}

void operator<<(ConversionBuffer& buf, PrimitiveType type)
{
	Internal::write_name(buf, type, primitive_names, "PrimitiveType");
}

} // namespace GL
} // namespace Qor
