/*
 * Runs Qor::Thread through its life cycle with two small subclasses: one records the name the
 * platform gave its thread, the other sleeps long enough to be killed halfway. The tests call
 * launch(), join() and kill() from outside and read what main() left behind after join(), when
 * nothing writes it any more.
 */
#include <atomic>
#include <string>
#include <pthread.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/semaphore.h"
#include "core/thread.h"
#include "core/time_utils.h"

namespace {

class NameThread: public Qor::Thread
{
public:
	std::string seen_name;

	explicit NameThread(const std::string& n): Thread(n) { }
	// Joins here because main() writes seen_name, which is destroyed before the base class
	// destructor runs.
	~NameThread() override { join(); }

protected:
	void main() override
	{
		char buf[64] = { };
		pthread_getname_np(pthread_self(), buf, sizeof(buf));
		seen_name = buf;
	}
};

class SleepyThread: public Qor::Thread
{
public:
	Qor::Semaphore started{1};
	std::atomic<bool> finished{false};

	SleepyThread(): Thread("sleepy") { }
	~SleepyThread() override { join(); }

protected:
	void main() override
	{
		// Lets the test wait until main() is really running before it calls kill().
		started.signal();
		// 1000 sleeps of 10 ms take ten seconds, so finished is still false when the kill arrives
		// early.
		for(int i=0; i<1000; ++i)
			Qor::Time::sleep(Qor::Time::msec*10);
		finished = true;
	}
};

void expect_already_called(Qor::Thread& t)
{
	try
	{
		t.launch();
		ADD_FAILURE() << "launched twice";
	}
	catch(const Qor::already_called& e)
	{
		EXPECT_STREQ("Thread::launch", e.what());
	}
}

} // namespace

TEST(Thread, LaunchJoinAndName)
{
	NameThread t("loader");
	t.launch();
	expect_already_called(t);
	t.join();
	EXPECT_EQ("loader", t.seen_name);
	expect_already_called(t);

	// The platform refuses names over 15 bytes; the thread runs anyway.
	NameThread long_name("a-name-longer-than-fifteen");
	long_name.launch();
	long_name.join();
	EXPECT_NE("a-name-longer-than-fifteen", long_name.seen_name);

	// Joined before launch: it can never be launched.
	NameThread never("never");
	never.join();
	expect_already_called(never);

	NameThread unused("unused");
}

TEST(Thread, KillEndsARunningThread)
{
	SleepyThread t;
	t.launch();
	t.started.wait();
	t.kill();
	t.join();
	EXPECT_FALSE(t.finished);
}

TEST(Thread, CpuCount)
{
	EXPECT_EQ(sysconf(_SC_NPROCESSORS_CONF), Qor::get_n_cpus());
	EXPECT_LE(1, Qor::get_n_cpus());
}
