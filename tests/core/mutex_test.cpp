/*
 * Checks that a held mutex refuses other threads and that a scoped lock releases it when an
 * exception unwinds the scope.
 */
#include <stdexcept>
#include <thread>
#include <gtest/gtest.h>
#include "core/mutex.h"

namespace {

bool try_from_other_thread(Qor::Mutex& m)
{
	bool got = false;
	std::thread t([&]{
		got = m.try_lock();
		if(got)
			m.unlock();
	});
	// got is read only after join, so the worker's write has finished.
	t.join();
	return got;
}

} // namespace

TEST(Mutex, TryLockAndScopedLock)
{
	Qor::Mutex m;
	EXPECT_TRUE(try_from_other_thread(m));
	m.lock();
	EXPECT_FALSE(try_from_other_thread(m));
	m.unlock();

	try
	{
		Qor::MutexLock lock(m);
		EXPECT_FALSE(try_from_other_thread(m));
		throw std::runtime_error("leave");
	}
	catch(const std::runtime_error&)
	{ }
	EXPECT_TRUE(try_from_other_thread(m));
}
