/*
 * Implements Mutex on a pthread mutex kept in Private, and turns error codes from locking and
 * unlocking into system_error.
 */
#include "core/mutex.h"
#include <cerrno>
#include <pthread.h>
#include "core/exceptions.h"
#include "core/detail/mutex_private.h"

namespace Qor {

Mutex::Mutex():
	priv(std::make_unique<Private>())
{
	pthread_mutex_init(&priv->mutex, nullptr);
}

Mutex::~Mutex()
{
	pthread_mutex_destroy(&priv->mutex);
}

void Mutex::lock()
{
	if(int err = pthread_mutex_lock(&priv->mutex))
		throw system_error("pthread_mutex_lock", err);
}

bool Mutex::try_lock()
{
	int err = pthread_mutex_trylock(&priv->mutex);
	// EBUSY only means that the mutex is held, so it gives false instead of an exception.
	if(err==EBUSY)
		return false;
	if(err)
		throw system_error("pthread_mutex_trylock", err);
	return true;
}

void Mutex::unlock()
{
	if(int err = pthread_mutex_unlock(&priv->mutex))
		throw system_error("pthread_mutex_unlock", err);
}

} // namespace Qor
