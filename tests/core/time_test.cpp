/*
 * Checks the time types against fixed microsecond counts and the real clock. Arithmetic and
 * conversions compare exact values, while the sleep and CPU time tests can only set lower bounds,
 * since a busy machine may take longer.
 */
#include <csignal>
#include <ctime>
#include <sys/time.h>
#include <gtest/gtest.h>
#include "core/time_utils.h"

using namespace Qor::Time;

TEST(Time, Arithmetic)
{
	TimeStamp start(1000000000000000);
	TimeStamp deadline = start+sec*5;
	EXPECT_EQ(1000000005000000, deadline.raw());
	EXPECT_EQ(TimeDelta(5000000), deadline-start);
	EXPECT_EQ(-5*sec, start-deadline);
	EXPECT_DOUBLE_EQ(2.5, (msec*2500)/sec);
	EXPECT_DOUBLE_EQ(-0.25, TimeDelta(-250000)/sec);
	EXPECT_EQ(msec*750, (sec*3)/4);
	EXPECT_EQ(msec*1500, sec*1.5);
	EXPECT_TRUE(start<deadline);
	EXPECT_TRUE(msec*999<sec);
}

TEST(Time, Conversions)
{
	struct Case { std::int64_t usec; long sec; long usec_part; };
	// Both parts carry the sign and the seconds round toward zero: -1500000 gives -1 and -500000,
	// and -1 gives 0 and -1.
	const Case cases[] = {
		{ 0, 0, 0 },
		{ 1500000, 1, 500000 },
		{ -1500000, -1, -500000 },
		{ -1, 0, -1 },
		{ 86400000001, 86400, 1 },
	};
	for(const Case& c: cases)
	{
		timeval tv = to_timeval(TimeDelta(c.usec));
		EXPECT_EQ(c.sec, tv.tv_sec) << c.usec;
		EXPECT_EQ(c.usec_part, tv.tv_usec) << c.usec;
		timespec ts = to_timespec(TimeDelta(c.usec));
		EXPECT_EQ(c.sec, ts.tv_sec) << c.usec;
		EXPECT_EQ(c.usec_part*1000, ts.tv_nsec) << c.usec;
		EXPECT_EQ(c.usec, from_timeval(tv).raw());
	}

	// time() drops the fraction of the second, so the two clocks are compared with five seconds of
	// tolerance.
	std::int64_t wall = static_cast<std::int64_t>(std::time(nullptr))*1000000;
	EXPECT_NEAR(wall, now().raw(), 5000000);
}

namespace {

// Does nothing, but must be installed: by default SIGALRM ends the process instead of just
// interrupting the sleep.
void on_alarm(int)
{ }

} // namespace

TEST(Time, SleepStartsOverAfterASignal)
{
	struct sigaction sa = { };
	sa.sa_handler = on_alarm;
	struct sigaction old;
	sigaction(SIGALRM, &sa, &old);
	// The clock starts before the timer: a busy machine may run the timer down before now() returns.
	TimeStamp start = now();
	itimerval timer = { };
	timer.it_value.tv_usec = 50000;
	setitimer(ITIMER_REAL, &timer, nullptr);
	sleep(msec*200);
	// The signal comes about 50 ms in and the full 200 ms start over, which makes 250; sleeping
	// only the remainder would end near 200.
	EXPECT_GE(now()-start, msec*250);
	sigaction(SIGALRM, &old, nullptr);
}

TEST(Time, CpuTimeGrows)
{
	TimeDelta before = get_cpu_time();
	// Volatile keeps the compiler from dropping the loop, which has to burn CPU time.
	volatile unsigned x = 0;
	for(unsigned i=0; i<50000000; ++i)
		x = x+i;
	EXPECT_GT(get_cpu_time(), before);
}
