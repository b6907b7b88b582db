/*
 * Keeps an interval as one signed 64-bit microsecond count, on which arithmetic and comparison
 * work directly. Plain numbers enter through the explicit constructor or by scaling the unit
 * constants, and leave through raw() or by dividing by a unit. Scaling gives another interval,
 * while dividing two intervals gives a plain double.
 */
#ifndef QOR_CORE_TIME_DELTA_H
#define QOR_CORE_TIME_DELTA_H

#include <cstdint>

namespace Qor {
namespace Time {

/// A time interval in microseconds.
class TimeDelta
{
private:
	std::int64_t usec = 0;

public:
	constexpr TimeDelta() = default;
	// Explicit, so that a bare number never passes for an interval without its unit being stated.
	explicit constexpr TimeDelta(std::int64_t u): usec(u) { }

	/// The microsecond count.
	constexpr std::int64_t raw() const { return usec; }

	// Sums and differences must fit 64 bits; signed overflow is undefined.
	constexpr TimeDelta operator+(const TimeDelta& d) const { return TimeDelta(usec+d.usec); }
	constexpr TimeDelta operator-(const TimeDelta& d) const { return TimeDelta(usec-d.usec); }
	constexpr TimeDelta operator-() const { return TimeDelta(-usec); }
	TimeDelta& operator+=(const TimeDelta& d) { usec += d.usec; return *this; }
	TimeDelta& operator-=(const TimeDelta& d) { usec -= d.usec; return *this; }

	// The product is computed in the common type of the count and T, then cut toward zero: 3 usec
	// times 0.5 is 1 usec.
	template<typename T>
	constexpr TimeDelta operator*(T a) const { return TimeDelta(static_cast<std::int64_t>(usec*a)); }
	template<typename T>
	TimeDelta& operator*=(T a) { usec = static_cast<std::int64_t>(usec*a); return *this; }
	// An integer T divides as integers and must not be zero.
	template<typename T>
	constexpr TimeDelta operator/(T a) const { return TimeDelta(static_cast<std::int64_t>(usec/a)); }
	template<typename T>
	TimeDelta& operator/=(T a) { usec = static_cast<std::int64_t>(usec/a); return *this; }

	/// The ratio of two intervals, such as seconds for d/sec.
	constexpr double operator/(const TimeDelta& d) const
	{ return static_cast<double>(usec)/static_cast<double>(d.usec); }

	constexpr bool operator==(const TimeDelta& d) const { return usec==d.usec; }
	constexpr bool operator!=(const TimeDelta& d) const { return usec!=d.usec; }
	constexpr bool operator<(const TimeDelta& d) const { return usec<d.usec; }
	constexpr bool operator<=(const TimeDelta& d) const { return usec<=d.usec; }
	constexpr bool operator>(const TimeDelta& d) const { return usec>d.usec; }
	constexpr bool operator>=(const TimeDelta& d) const { return usec>=d.usec; }

	explicit constexpr operator bool() const { return usec!=0; }
};

// Lets the number come first, as in 250*msec, which holds 250000.
template<typename T>
constexpr TimeDelta operator*(T a, const TimeDelta& d) { return d*a; }

constexpr TimeDelta zero(0);
constexpr TimeDelta usec(1);
constexpr TimeDelta msec(1000);
constexpr TimeDelta sec(1000000);

} // namespace Time
} // namespace Qor

#endif
