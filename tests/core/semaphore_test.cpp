/*
 * Checks the semaphore's limit, its timed wait and the waking of another thread. drain() empties a
 * semaphore to show how many counts it really held.
 */
#include <stdexcept>
#include <thread>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/semaphore.h"
#include "core/time_utils.h"

using namespace Qor::Time;

namespace {

/// Takes counts until none is left; returns how many it took.
int drain(Qor::Semaphore& sem)
{
	int n = 0;
	// A zero timeout makes wait() report an empty semaphore instead of blocking, which ends the
	// loop.
	while(sem.wait(zero))
		++n;
	return n;
}

template<typename E>
void expect_error(Qor::Semaphore& sem, unsigned n, const char* text)
{
	// Only E is caught; an exception of another type leaves the helper and fails the test.
	try
	{
		sem.signal(n);
		ADD_FAILURE() << "signal(" << n << ") went through";
	}
	catch(const E& e)
	{
		EXPECT_STREQ(text, e.what());
	}
}

} // namespace

TEST(Semaphore, LimitAndArguments)
{
	Qor::Semaphore one(1);
	one.signal(1);
	expect_error<Qor::invalid_state>(one, 1, "Semaphore::signal");
	EXPECT_EQ(1, drain(one));

	Qor::Semaphore five(5);
	five.signal(3);
	// 3+3 exceeds 5, and the refused signal adds nothing: drain() below still finds 3.
	expect_error<Qor::invalid_state>(five, 3, "Semaphore::signal");
	expect_error<std::invalid_argument>(five, 0, "Semaphore::signal");
	EXPECT_EQ(3, drain(five));
	five.signal(5);
	EXPECT_EQ(5, drain(five));

	try
	{
		Qor::Semaphore bad(-1);
		ADD_FAILURE() << "negative limit accepted";
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("Semaphore::Semaphore", e.what());
	}
}

TEST(Semaphore, TimedWait)
{
	Qor::Semaphore sem(2);
	sem.signal(1);
	TimeStamp start = now();
	EXPECT_TRUE(sem.wait(sec*10));
	// Far below the timeout, so the available count was taken without waiting it out.
	EXPECT_LT(now()-start, sec*5);

	start = now();
	EXPECT_FALSE(sem.wait(msec*50));
	EXPECT_GE(now()-start, msec*50);
}

TEST(Semaphore, WakesAWaitingThread)
{
	Qor::Semaphore request(1);
	Qor::Semaphore reply(1);
	std::thread worker([&]{
		request.wait();
		reply.signal(1);
	});
	request.signal(1);
	EXPECT_TRUE(reply.wait(sec*30));
	// The worker uses both semaphores by reference and must end before they are destroyed.
	worker.join();
}
