#ifndef QOR_CORE_SEMAPHORE_H
#define QOR_CORE_SEMAPHORE_H

#include <memory>
#include "core/non_copyable.h"
#include "core/time_delta.h"

namespace Qor {

/// A counting semaphore whose count never goes above its limit.
class Semaphore: private NonCopyable
{
private:
	struct Private;

	std::unique_ptr<Private> priv;

public:
	explicit Semaphore(int limit);
	~Semaphore();

	/// Adds n to the count; invalid_state (count unchanged) when that would pass the limit.
	void signal(unsigned n = 1);

	/// Waits until the count is above zero, then takes one.
	void wait();

	/// As wait, but gives up after the timeout and returns false.
	bool wait(const Time::TimeDelta& timeout);
};

} // namespace Qor

#endif
