/*
 * Checks that the environment functions read an unset variable and an empty one alike as "", and
 * that a second set overwrites the first.
 */
#include <gtest/gtest.h>
#include "core/environment.h"

TEST(Environment, GetSetUnset)
{
	Qor::unsetenv("QOR_TEST_VARIABLE");
	EXPECT_EQ("", Qor::getenv("QOR_TEST_VARIABLE"));
	Qor::setenv("QOR_TEST_VARIABLE", "");
	EXPECT_EQ("", Qor::getenv("QOR_TEST_VARIABLE"));
	Qor::setenv("QOR_TEST_VARIABLE", "a b");
	Qor::setenv("QOR_TEST_VARIABLE", "c");
	EXPECT_EQ("c", Qor::getenv("QOR_TEST_VARIABLE"));
	Qor::unsetenv("QOR_TEST_VARIABLE");
	EXPECT_EQ("", Qor::getenv("QOR_TEST_VARIABLE"));
}
