#include "core/thread.h"
#include <pthread.h>
#include <unistd.h>
#include "core/exceptions.h"

namespace Qor {

struct Thread::Private
{
	pthread_t handle;
};

Thread::Thread(const std::string& n):
	priv(std::make_unique<Private>()),
	name(n)
{ }

Thread::~Thread()
{
	kill();
	join();
}

void Thread::launch()
{
	int expected = CREATED;
	// Running is written before the new thread exists, so a quick finish is never overwritten.
	if(!state.compare_exchange_strong(expected, RUNNING))
		throw already_called("Thread::launch");
	if(int err = pthread_create(&priv->handle, nullptr, &entry, this))
	{
		// No thread exists: joining it later would wait on a handle that was never made.
		state = CREATED;
		throw system_error("pthread_create", err);
	}
}

void Thread::join()
{
	int s = state.exchange(JOINED);
	if(s==RUNNING || s==FINISHED || s==KILLED)
		pthread_join(priv->handle, nullptr);
}

void Thread::kill()
{
	int expected = RUNNING;
	if(state.compare_exchange_strong(expected, KILLED))
		pthread_cancel(priv->handle);
}

void* Thread::entry(void* arg)
{
	Thread* thread = static_cast<Thread*>(arg);
	// Longer names than the platform's 15 bytes are refused; the thread runs unnamed then.
	if(!thread->name.empty())
		pthread_setname_np(pthread_self(), thread->name.c_str());
	thread->main();
	int expected = RUNNING;
	thread->state.compare_exchange_strong(expected, FINISHED);
	return nullptr;
}

int get_n_cpus()
{
	static const int n = sysconf(_SC_NPROCESSORS_CONF);
	return n;
}

} // namespace Qor
