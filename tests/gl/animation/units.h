#ifndef QOR_TESTS_GL_ANIMATION_UNITS_H
#define QOR_TESTS_GL_ANIMATION_UNITS_H

#include <cstdint>
#include "core/time_delta.h"

namespace QorTest {

/// Pi as a float, as the angles are.
inline constexpr float pi = 3.14159265358979f;

/// s seconds as a time delta, to the microsecond.
inline Qor::Time::TimeDelta seconds(double s)
{
	return Qor::Time::TimeDelta(static_cast<std::int64_t>(s*1e6));
}

} // namespace QorTest

#endif
