#ifndef QOR_GL_RESOURCE_LOADING_THREAD_H
#define QOR_GL_RESOURCE_LOADING_THREAD_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include "core/mutex.h"
#include "core/semaphore.h"
#include "core/thread.h"
#include "gl/error.h"
#include "gl/resource_manager.h"

namespace Qor {
namespace GL {

/**
Runs the loading steps that need no GL context.  Entries move between a
background queue and a queue for the GL thread as their loaders' needs
change; the GL thread finishes them in process_sync_queue.  Every operation
but main is called on the GL thread.
*/
class ResourceManager::LoadingThread: public Thread
{
private:
	Semaphore sem;
	Mutex queue_mutex;
	std::deque<ManagedResource*> async_queue;
	std::deque<ManagedResource*> sync_queue;
	std::uint32_t capacity = 2;
	std::uint32_t size = 0;
	std::list<resource_load_error> error_queue;
	Mutex data_size_mutex;
	std::uint64_t loaded_data_size = 0;
	std::atomic<bool> done{false};

public:
	/// Launches the thread.
	LoadingThread();
	/// Expects terminate to have been called.
	~LoadingThread() override;

	/// Opens and queues the entry; a failure to start propagates and nothing is queued.
	void add_resource(ManagedResource&);
	/// Runs the GL-thread steps; true when an entry was finished.  Throws the oldest background failure instead.
	bool process_sync_queue();
	std::uint64_t get_and_reset_loaded_data_size();
	/// Takes the entry from the thread, waiting while the thread works on it, and finishes it.
	void remove_resource(ManagedResource&);
	/// False when the entry is the one the thread may be working on.
	bool try_remove_resource(ManagedResource&);
	/// Stops and joins the thread and empties both queues; always succeeds.
	void terminate();

	std::uint32_t get_capacity() const { return capacity; }
	std::uint32_t get_size() const { return size; }

protected:
	void main() override;

private:
	/// Wakes the thread; a wake-up already pending is enough.
	void wake();
	void add_loaded_size(const ManagedResource&);
};

} // namespace GL
} // namespace Qor

#endif
