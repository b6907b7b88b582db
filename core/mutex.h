#ifndef QOR_CORE_MUTEX_H
#define QOR_CORE_MUTEX_H

#include <memory>
#include "core/non_copyable.h"

namespace Qor {

/// A plain, non-recursive mutex; failures of the platform calls throw system_error.
class Mutex: private NonCopyable
{
	friend class Semaphore;

private:
	struct Private;

	std::unique_ptr<Private> priv;

public:
	Mutex();
	~Mutex();

	void lock();

	/// False when another holder has the lock.
	bool try_lock();

	void unlock();
};

/// Holds a Mutex for the life of the scope, also when the scope is left by an exception.
class MutexLock: private NonCopyable
{
private:
	Mutex& mutex;

public:
	explicit MutexLock(Mutex& m): mutex(m) { mutex.lock(); }
	~MutexLock() { mutex.unlock(); }
};

} // namespace Qor

#endif
