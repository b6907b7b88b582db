/*
 * Reads a winding from its text name by exact match, so "clockwise" in lower case raises
 * lexical_error and leaves the target unchanged.
 */
#include "gl/face_winding.h"
#include "gl/detail/name_table.h"

namespace Qor {
namespace GL {

namespace {

const Internal::Name<FaceWinding> winding_names[] =
{
	{ NON_MANIFOLD, "NON_MANIFOLD" },
	{ CLOCKWISE, "CLOCKWISE" },
	{ COUNTERCLOCKWISE, "COUNTERCLOCKWISE" }
};

} // namespace

void operator>>(const ConversionBuffer& buf, FaceWinding& winding)
{
	Internal::read_name(buf, winding, winding_names, "FaceWinding");
}

} // namespace GL
} // namespace Qor
