/*
 * Checks that lexical_cast accepts a FaceWinding name only as a whole and in its exact case, and
 * that two of the enumerators keep their numeric values.
 */
#include <gtest/gtest.h>
#include "core/lexical_cast.h"
#include "gl/face_winding.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using Qor::lexical_cast;
using QorTest::error_text;

TEST(FaceWindingTest, ReadsWholeNames)
{
	EXPECT_EQ(NON_MANIFOLD, lexical_cast<FaceWinding>("NON_MANIFOLD"));
	EXPECT_EQ(CLOCKWISE, lexical_cast<FaceWinding>("CLOCKWISE"));
	EXPECT_EQ(COUNTERCLOCKWISE, lexical_cast<FaceWinding>("COUNTERCLOCKWISE"));
	EXPECT_EQ(1, CLOCKWISE);
	EXPECT_EQ(2, COUNTERCLOCKWISE);

	// Wrong case, a prefix, an extra letter, a leading space and empty text are refused with the
	// text quoted.
	for(const char* text: { "clockwise", "CLOCK", "CLOCKWISEX", " CLOCKWISE", "" })
		EXPECT_EQ(Qor::format("conversion of '%s' to FaceWinding", text),
			error_text<Qor::lexical_error>([&]{ lexical_cast<FaceWinding>(text); })) << text;
}
