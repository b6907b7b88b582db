/*
 * Gives each cube face its direction and texture axes as unit vectors, and parses face names. The
 * lookups index fixed tables by the enum value without a range check, so the tables must keep the
 * enum's order. Axes are stored as faces, which lets one vector table serve all three lookups.
 */
#include "gl/texture_cube_face.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"

namespace Qor {
namespace GL {

namespace {

const LinAl::Vector3 directions[6] =
{
	LinAl::Vector3(1, 0, 0),
	LinAl::Vector3(-1, 0, 0),
	LinAl::Vector3(0, 1, 0),
	LinAl::Vector3(0, -1, 0),
	LinAl::Vector3(0, 0, 1),
	LinAl::Vector3(0, 0, -1)
};

// The faces whose directions are each face's s and t axes.
const unsigned char axis_faces[6][2] =
{
	{ NEGATIVE_Z, NEGATIVE_Y },
	{ POSITIVE_Z, NEGATIVE_Y },
	{ POSITIVE_X, POSITIVE_Z },
	{ POSITIVE_X, NEGATIVE_Z },
	{ POSITIVE_X, NEGATIVE_Y },
	{ NEGATIVE_X, NEGATIVE_Y }
};

const char* const face_names[6] = { "POSITIVE_X", "NEGATIVE_X", "POSITIVE_Y", "NEGATIVE_Y", "POSITIVE_Z", "NEGATIVE_Z" };

} // namespace

const LinAl::Vector3& get_face_direction(TextureCubeFace face)
{
	return directions[face];
}

const LinAl::Vector3& get_s_direction(TextureCubeFace face)
{
	// For POSITIVE_Y the table names POSITIVE_X, so the result is (1, 0, 0).
	return directions[axis_faces[face][0]];
}

const LinAl::Vector3& get_t_direction(TextureCubeFace face)
{
	return directions[axis_faces[face][1]];
}

void operator>>(const ConversionBuffer& conv, TextureCubeFace& face)
{
	const std::string& text = conv.get();
	// The match is exact, including case. On failure face keeps its old value.
	for(unsigned i=0; i<6; ++i)
		if(text==face_names[i])
		{
			face = static_cast<TextureCubeFace>(i);
			return;
		}
	throw lexical_error(format("conversion of '%s' to TextureCubeFace", shorten_word(text)));
}

} // namespace GL
} // namespace Qor
