/*
 * Converts stencil operations between enum values and text, with both directions handing the same
 * table to the shared name helpers.
 */
#include "gl/pipeline/stencil_op.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

// Holds one row for each StencilOp enumerator; a new enumerator needs its own row.
const Internal::Name<StencilOp> stencil_op_names[] =
{
	{ KEEP, "KEEP" },
	{ SET_ZERO, "SET_ZERO" },
	{ REPLACE, "REPLACE" },
	{ INCR_CLAMP, "INCR_CLAMP" },
	{ DECR_CLAMP, "DECR_CLAMP" },
	{ INVERT, "INVERT" },
	{ INCR_WRAP, "INCR_WRAP" },
	{ DECR_WRAP, "DECR_WRAP" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, StencilOp& value)
{
	Internal::read_name(buf, value, stencil_op_names, "StencilOp");
}

void operator<<(ConversionBuffer& buf, StencilOp value)
{
	Internal::write_name(buf, value, stencil_op_names, "StencilOp");
}

} // namespace GL
} // namespace Qor
