/*
 * Converts BlendEquation values to and from text, with one table serving both directions so that
 * they agree on spelling.
 */
#include "gl/pipeline/blend_equation.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// An equation added to the enum needs a row here too.
const Internal::Name<BlendEquation> blend_equation_names[] =
{
	{ ADD, "ADD" },
	{ SUBTRACT, "SUBTRACT" },
	{ REVERSE_SUBTRACT, "REVERSE_SUBTRACT" },
	{ MIN, "MIN" },
	{ MAX, "MAX" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, BlendEquation& value)
{
	Internal::read_name(buf, value, blend_equation_names, "BlendEquation");
}

void operator<<(ConversionBuffer& buf, BlendEquation value)
{
	Internal::write_name(buf, value, blend_equation_names, "BlendEquation");
}

} // namespace GL
} // namespace Qor
