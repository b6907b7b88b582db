/*
 * Counts test starts through a gtest listener installed during static initialisation, before any
 * test runs, and so tells whether the current test is the process's first.
 */
#include "tests/gl/own_process.h"
#include <gtest/gtest.h>

namespace QorTest {

namespace {

int tests_started = 0;

class StartCounter: public testing::EmptyTestEventListener
{
	void OnTestStart(const testing::TestInfo &) override { ++tests_started; }
};

const bool counter_installed = (testing::UnitTest::GetInstance()->listeners().Append(new StartCounter), true);

} // namespace

bool first_test_in_process()
{
	return counter_installed && tests_started==1;
}

} // namespace QorTest
