/*
 * Completes Mutex::Private for sources that need the underlying pthread mutex.
 */
#ifndef QOR_CORE_DETAIL_MUTEX_PRIVATE_H
#define QOR_CORE_DETAIL_MUTEX_PRIVATE_H

#include <pthread.h>
#include "core/mutex.h"

namespace Qor {

struct Mutex::Private
{
	pthread_mutex_t mutex;
};

} // namespace Qor

#endif
