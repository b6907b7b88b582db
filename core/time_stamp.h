/*
 * Keeps a point in time as a signed 64-bit microsecond count and lets only meaningful arithmetic
 * compile. A stamp moves by a TimeDelta, and subtracting two stamps gives a TimeDelta; there is no
 * operator for adding two stamps.
 */
#ifndef QOR_CORE_TIME_STAMP_H
#define QOR_CORE_TIME_STAMP_H

#include <cstdint>
#include "core/time_delta.h"

namespace Qor {
namespace Time {

/// An absolute time in microseconds since the Unix epoch.
class TimeStamp
{
private:
	std::int64_t usec = 0;

public:
	constexpr TimeStamp() = default;
	// Explicit, so that neither a raw number nor an interval's count turns into a stamp by
	// accident.
	explicit constexpr TimeStamp(std::int64_t u): usec(u) { }

	/// The microsecond count since the epoch.
	constexpr std::int64_t raw() const { return usec; }

	constexpr TimeStamp operator+(const TimeDelta& d) const { return TimeStamp(usec+d.raw()); }
	constexpr TimeStamp operator-(const TimeDelta& d) const { return TimeStamp(usec-d.raw()); }
	TimeStamp& operator+=(const TimeDelta& d) { usec += d.raw(); return *this; }
	TimeStamp& operator-=(const TimeDelta& d) { usec -= d.raw(); return *this; }
	// Negative when t is the later of the two.
	constexpr TimeDelta operator-(const TimeStamp& t) const { return TimeDelta(usec-t.usec); }

	constexpr bool operator==(const TimeStamp& t) const { return usec==t.usec; }
	constexpr bool operator!=(const TimeStamp& t) const { return usec!=t.usec; }
	constexpr bool operator<(const TimeStamp& t) const { return usec<t.usec; }
	constexpr bool operator<=(const TimeStamp& t) const { return usec<=t.usec; }
	constexpr bool operator>(const TimeStamp& t) const { return usec>t.usec; }
	constexpr bool operator>=(const TimeStamp& t) const { return usec>=t.usec; }
};

} // namespace Time
} // namespace Qor

#endif
