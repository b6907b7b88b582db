#ifndef QOR_CORE_TIME_UTILS_H
#define QOR_CORE_TIME_UTILS_H

#include <sys/time.h>
#include <time.h>
#include "core/time_delta.h"
#include "core/time_stamp.h"

namespace Qor {
namespace Time {

/// The wall clock.
TimeStamp now();

/// Sleeps for the interval; an interrupting signal starts the full interval again.
void sleep(const TimeDelta& d);

/// User and system CPU time of the process so far.
TimeDelta get_cpu_time();

/// Seconds and microseconds, both carrying the sign of a negative interval.
timeval to_timeval(const TimeDelta& d);
timespec to_timespec(const TimeDelta& d);
TimeStamp from_timeval(const timeval& tv);

} // namespace Time
} // namespace Qor

#endif
