/*
 * Keeps a count behind a mutex and a condition variable: signal raises it and wakes waiters, wait
 * sleeps while it is zero and then takes one. Both touch the count with the mutex held.
 */
#include "core/semaphore.h"
#include <cerrno>
#include <stdexcept>
#include <pthread.h>
#include "core/detail/mutex_private.h"
#include "core/exceptions.h"
#include "core/mutex.h"
#include "core/time_utils.h"

namespace Qor {

struct Semaphore::Private
{
	Mutex mutex;
	pthread_cond_t cond;
	unsigned limit;
	unsigned count = 0;
};

Semaphore::Semaphore(int limit)
{
	if(limit<0)
		throw std::invalid_argument("Semaphore::Semaphore");
	priv = std::make_unique<Private>();
	priv->limit = limit;
	pthread_cond_init(&priv->cond, nullptr);
}

Semaphore::~Semaphore()
{
	pthread_cond_destroy(&priv->cond);
}

void Semaphore::signal(unsigned n)
{
	if(n==0)
		throw std::invalid_argument("Semaphore::signal");

	MutexLock lock(priv->mutex);
	// As count never exceeds limit, this unsigned subtraction cannot wrap, whereas count+n could.
	if(priv->limit-priv->count<n)
		throw invalid_state("Semaphore::signal");

	priv->count += n;
	int err = (n==1 ? pthread_cond_signal(&priv->cond) : pthread_cond_broadcast(&priv->cond));
	if(err)
		throw system_error("pthread_cond_signal", err);
}

void Semaphore::wait()
{
	MutexLock lock(priv->mutex);
	// The mutex is released during the sleep, and a thread may wake without a signal or after
	// another took the count, hence the loop.
	while(!priv->count)
		if(int err = pthread_cond_wait(&priv->cond, &priv->mutex.priv->mutex))
			throw system_error("pthread_cond_wait", err);
	--priv->count;
}

bool Semaphore::wait(const Time::TimeDelta& timeout)
{
	// An absolute deadline, computed once, so repeated wake-ups do not lengthen the wait.
	timespec deadline = Time::to_timespec((Time::now()+timeout)-Time::TimeStamp());
	MutexLock lock(priv->mutex);
	while(!priv->count)
	{
		int err = pthread_cond_timedwait(&priv->cond, &priv->mutex.priv->mutex, &deadline);
		if(err==ETIMEDOUT)
		{
			// A signal may arrive between the timeout and getting the mutex back; its count is
			// then taken instead of reporting a timeout.
			if(!priv->count)
				return false;
			break;
		}
		if(err)
			throw system_error("pthread_cond_timedwait", err);
	}
	--priv->count;
	return true;
}

} // namespace Qor
