// The cube face vocabulary: names, GL face targets and the face axes.
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/lexical_cast.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/backends/opengl/texture_cube_face_backend.h"

using namespace Qor::GL;
using Qor::LinAl::Vector3;

TEST(TextureCubeFaceTest, NamesReadExactly)
{
	// Listed in the order of the enum's values, so the index is also the expected number.
	const char* names[6] = { "POSITIVE_X", "NEGATIVE_X", "POSITIVE_Y", "NEGATIVE_Y", "POSITIVE_Z", "NEGATIVE_Z" };
	for(unsigned i=0; i<6; ++i)
		EXPECT_EQ(i, static_cast<unsigned>(Qor::lexical_cast<TextureCubeFace>(std::string(names[i]))));
	// Names are compared whole and with case: lower case, a trailing space and an empty string are
	// all errors.
	for(const char* bad: { "positive_x", "POSITIVE_W", "POSITIVE_X ", "" })
		EXPECT_THROW(Qor::lexical_cast<TextureCubeFace>(std::string(bad)), Qor::lexical_error) << bad;
}

TEST(TextureCubeFaceTest, GlFaceTargets)
{
	EXPECT_EQ(unsigned(GL_TEXTURE_CUBE_MAP_POSITIVE_X), get_gl_cube_face(POSITIVE_X));
	EXPECT_EQ(unsigned(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), get_gl_cube_face(NEGATIVE_Z));
	// Six is one past NEGATIVE_Z. The cast gets it through the type system, and the function has
	// to refuse it.
	EXPECT_THROW(get_gl_cube_face(static_cast<TextureCubeFace>(6)), std::invalid_argument);
}

TEST(TextureCubeFaceTest, AxesAreThreeDifferentUnitAxes)
{
	EXPECT_EQ(Vector3(1, 0, 0), get_s_direction(POSITIVE_Y));
	EXPECT_EQ(Vector3(0, 0, 1), get_t_direction(POSITIVE_Y));
	EXPECT_EQ(Vector3(0, 0, -1), get_s_direction(POSITIVE_X));
	EXPECT_EQ(Vector3(0, -1, 0), get_t_direction(NEGATIVE_Z));
	for(unsigned i=0; i<6; ++i)
	{
		const TextureCubeFace f = static_cast<TextureCubeFace>(i);
		// If two axes lay along the same direction, one component would sum to 2 and another to 0.
		// For POSITIVE_Y, s takes x and t takes z, which leaves y for the face direction. Signs
		// are dropped, so they are only checked by the examples above.
		const Vector3 axes[3] = { get_face_direction(f), get_s_direction(f), get_t_direction(f) };
		Vector3 sum_abs(0, 0, 0);
		for(const Vector3& a: axes)
			for(unsigned c=0; c<3; ++c)
				sum_abs[c] += (a[c]<0 ? -a[c] : a[c]);
		// Each axis is a unit axis and together they cover x, y and z once.
		EXPECT_EQ(Vector3(1, 1, 1), sum_abs) << "face " << i;
	}
}
