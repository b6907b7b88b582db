/*
 * Reads the system clocks and sleeps through POSIX calls, converting between their two-field
 * structures and the microsecond counts of TimeDelta and TimeStamp.
 */
#include "core/time_utils.h"
#include <cerrno>
#include <sys/resource.h>
#include "core/exceptions.h"

namespace Qor {
namespace Time {

TimeStamp now()
{
	timeval tv;
	gettimeofday(&tv, nullptr);
	return from_timeval(tv);
}

void sleep(const TimeDelta& d)
{
	timespec ts = to_timespec(d);
	while(nanosleep(&ts, nullptr)==-1)
		if(errno!=EINTR)
			throw system_error("nanosleep", -1);
}

TimeDelta get_cpu_time()
{
	rusage ru;
	getrusage(RUSAGE_SELF, &ru);
	// Widened before multiplying, so that a 32-bit time_t cannot overflow.
	return TimeDelta((static_cast<std::int64_t>(ru.ru_utime.tv_sec)+ru.ru_stime.tv_sec)*1000000
		+ru.ru_utime.tv_usec+ru.ru_stime.tv_usec);
}

timeval to_timeval(const TimeDelta& d)
{
	timeval tv;
	// Division truncates toward zero: -1500000 gives -1 and -500000.
	tv.tv_sec = d.raw()/1000000;
	tv.tv_usec = d.raw()%1000000;
	return tv;
}

timespec to_timespec(const TimeDelta& d)
{
	timespec ts;
	ts.tv_sec = d.raw()/1000000;
	ts.tv_nsec = (d.raw()%1000000)*1000;
	return ts;
}

TimeStamp from_timeval(const timeval& tv)
{
	return TimeStamp(static_cast<std::int64_t>(tv.tv_sec)*1000000+tv.tv_usec);
}

} // namespace Time
} // namespace Qor
