#ifndef QOR_TESTS_GL_OWN_PROCESS_H
#define QOR_TESTS_GL_OWN_PROCESS_H

namespace QorTest {

/** Whether the running test is the first of its process.  Extension levels,
the driver's list and the GLSL version are decided once per process, so
tests of them need a process of their own; ctest runs every test alone. */
bool first_test_in_process();

} // namespace QorTest

#define QOR_SKIP_UNLESS_OWN_PROCESS() \
	if(!QorTest::first_test_in_process()) \
		GTEST_SKIP() << "needs a process of its own; run it through ctest"

#endif
