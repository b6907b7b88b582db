/*
 * Reads a CullMode from its name through a table; this type has no conversion back to text here.
 */
#include "gl/pipeline/cull_mode.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

const Internal::Name<CullMode> cull_mode_names[] =
{
	{ NO_CULL, "NO_CULL" },
	{ CULL_FRONT, "CULL_FRONT" },
	{ CULL_BACK, "CULL_BACK" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, CullMode& value)
{
	Internal::read_name(buf, value, cull_mode_names, "CullMode");
}

} // namespace GL
} // namespace Qor
