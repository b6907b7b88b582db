/*
 * Converts BlendFactor values to and from text. Reading and writing go through the same table, so
 * a name that is written is spelled the way it is read.
 */
#include "gl/pipeline/blend_factor.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// Holds a row for each of the fourteen enumerators, in the header's order; a factor added there
// needs one here.
const Internal::Name<BlendFactor> blend_factor_names[] =
{
	{ ZERO, "ZERO" },
	{ ONE, "ONE" },
	{ SRC_COLOR, "SRC_COLOR" },
	{ ONE_MINUS_SRC_COLOR, "ONE_MINUS_SRC_COLOR" },
	{ SRC_ALPHA, "SRC_ALPHA" },
	{ ONE_MINUS_SRC_ALPHA, "ONE_MINUS_SRC_ALPHA" },
	{ DST_COLOR, "DST_COLOR" },
	{ ONE_MINUS_DST_COLOR, "ONE_MINUS_DST_COLOR" },
	{ DST_ALPHA, "DST_ALPHA" },
	{ ONE_MINUS_DST_ALPHA, "ONE_MINUS_DST_ALPHA" },
	{ CONSTANT_COLOR, "CONSTANT_COLOR" },
	{ ONE_MINUS_CONSTANT_COLOR, "ONE_MINUS_CONSTANT_COLOR" },
	{ CONSTANT_ALPHA, "CONSTANT_ALPHA" },
	{ ONE_MINUS_CONSTANT_ALPHA, "ONE_MINUS_CONSTANT_ALPHA" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, BlendFactor& value)
{
	Internal::read_name(buf, value, blend_factor_names, "BlendFactor");
}

void operator<<(ConversionBuffer& buf, BlendFactor value)
{
	Internal::write_name(buf, value, blend_factor_names, "BlendFactor");
}

} // namespace GL
} // namespace Qor
