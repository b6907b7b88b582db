/*
 * Pins how a Version is parsed from text and ordered. Missing pieces become zero, pieces after the
 * second are ignored, and a non-numeric major or minor raises lexical_error.
 */
#include <gtest/gtest.h>
#include "core/format.h"
#include "gl/version.h"
#include "tests/gl/print_version.h"

using Qor::GL::Version;

TEST(Version, FromText)
{
	struct Case { const char *text; unsigned short major, minor; };
	// The numbers wrap at 65536, so 65539 becomes 3 and 65537 becomes 1.
	const Case cases[] = {
		{ "4.6", 4, 6 },
		{ "4.6.0", 4, 6 },
		{ "3.10", 3, 10 },
		{ "4.50", 4, 50 },
		{ "4", 4, 0 },
		{ "", 0, 0 },
		{ ".5", 5, 0 },        // empty pieces are dropped
		{ "65539.65537", 3, 1 }, // kept in 16 bits
	};
	for(const Case &c: cases)
	{
		SCOPED_TRACE(c.text);
		Version v(c.text);
		EXPECT_EQ(c.major, v.major);
		EXPECT_EQ(c.minor, v.minor);
	}
	EXPECT_EQ(Version(), Version(0, 0));
}

TEST(Version, NonNumericPiecesThrow)
{
	for(const char *text: { "x.1", "4.x", "4.5 (Core Profile)", "-1.0" })
		EXPECT_THROW(Version{std::string(text)}, Qor::lexical_error) << text;
}

TEST(Version, ComparesMajorFirstAndMinorAsNumber)
{
	struct Case { const char *a, *b; bool at_least; };
	// Minors compare as numbers, so 3.10 is above 3.9, and a higher major outweighs any minor.
	const Case cases[] = {
		{ "4.0", "3.3", true },
		{ "3.3", "4.0", false },
		{ "3.3", "3.3", true },
		{ "3.10", "3.9", true },
		{ "3.9", "3.10", false },
		{ "4.0", "3.10", true },
	};
	for(const Case &c: cases)
		EXPECT_EQ(c.at_least, Version(c.a)>=Version(c.b)) << c.a << " >= " << c.b;
}
