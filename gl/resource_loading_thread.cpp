/*
 * Carries entries through their loading steps on two threads. An entry waits in async_queue for
 * the background loop in main or in sync_queue for process_sync_queue, which also finishes it, and
 * it crosses over when its next step belongs to the other side. Steps run outside queue_mutex,
 * which guards the queues and the error list. While main processes an entry it stays at the front
 * of async_queue, and the removal code relies on that. terminate has to run before destruction.
 */
#include "gl/resource_loading_thread.h"
#include <algorithm>
#include "core/exceptions.h"
#include "core/time_utils.h"
#include "gl/managed_resource.h"

namespace Qor {
namespace GL {

namespace {

bool erase_from(std::deque<ResourceManager::ManagedResource*>& queue, ResourceManager::ManagedResource& entry)
{
	auto i = std::find(queue.begin(), queue.end(), &entry);
	if(i==queue.end())
		return false;
	queue.erase(i);
	return true;
}

} // namespace

ResourceManager::LoadingThread::LoadingThread():
	Thread("ResourceManager"),
	sem(1)
{
	launch();
}

ResourceManager::LoadingThread::~LoadingThread() = default;

void ResourceManager::LoadingThread::wake()
{
	try
	{
		sem.signal();
	}
	catch(const invalid_state&)
	{
		// The count is at its limit: a wake-up is pending and the thread will see the new state.
	}
}

void ResourceManager::LoadingThread::add_resource(ManagedResource& entry)
{
	entry.start_loading();

	MutexLock lock(queue_mutex);
	if(entry.loader->needs_sync())
		sync_queue.push_back(&entry);
	else
	{
		// The thread sleeps only when it has found this queue empty, so just the first entry needs
		// a signal.
		bool was_empty = async_queue.empty();
		async_queue.push_back(&entry);
		if(was_empty)
			wake();
	}
	++size;
}

void ResourceManager::LoadingThread::main()
{
	bool wait_first = false;
	while(!done)
	{
		if(wait_first)
			sem.wait();

		ManagedResource* entry = nullptr;
		{
			MutexLock lock(queue_mutex);
			if(!async_queue.empty())
				entry = async_queue.front();
		}
		// A wake-up may be left over from work already taken, so the queue is looked at again
		// after each wait.
		while(!entry)
		{
			if(done)
				return;
			sem.wait();
			MutexLock lock(queue_mutex);
			if(!async_queue.empty())
				entry = async_queue.front();
		}

		try
		{
			entry->process(false);
		}
		catch(const std::exception& exc)
		{
			MutexLock lock(queue_mutex);
			// Kept for the GL thread to throw. The failed entry still moves to the sync queue,
			// where a later pass unloads it.
			error_queue.emplace_back(entry->location.name, exc);
			entry->state = ManagedResource::LOAD_ERROR;
		}

		MutexLock lock(queue_mutex);
		// The front is still the entry just processed: others append behind it, and
		// try_remove_resource refuses to take it.
		sync_queue.push_back(async_queue.front());
		async_queue.pop_front();
		wait_first = async_queue.empty();
	}
}

bool ResourceManager::LoadingThread::process_sync_queue()
{
	{
		MutexLock lock(queue_mutex);
		if(!error_queue.empty())
		{
			resource_load_error error = error_queue.front();
			error_queue.pop_front();
			throw error;
		}

		// Capacity grows when every place is taken but the background has nothing to do: with 2 of
		// 2 entries in the sync queue it becomes 3. It shrinks, no lower than 2, while more than
		// two entries wait for the background.
		std::size_t n = async_queue.size();
		if(n==0 && size==capacity)
			++capacity;
		else if(n>2 && capacity>2)
			--capacity;
	}

	bool finished = false;
	while(true)
	{
		ManagedResource* entry = nullptr;
		{
			MutexLock lock(queue_mutex);
			if(sync_queue.empty())
				return finished;
			entry = sync_queue.front();
		}

		bool complete = (entry->state==ManagedResource::LOAD_ERROR);
		if(!complete)
		{
			try
			{
				complete = entry->process(true);
			}
			catch(const std::exception& exc)
			{
				// A step that fails here would fail again at every tick; give the entry up instead.
				entry->finish_loading(false);
				--size;
				{
					MutexLock lock(queue_mutex);
					erase_from(sync_queue, *entry);
				}
				throw resource_load_error(entry->location.name, exc);
			}
		}

		if(complete)
		{
			entry->finish_loading();
			add_loaded_size(*entry);
			--size;
			MutexLock lock(queue_mutex);
			erase_from(sync_queue, *entry);
			finished = true;
		}
		else
		{
			MutexLock lock(queue_mutex);
			sync_queue.pop_front();
			bool was_empty = async_queue.empty();
			async_queue.push_back(entry);
			if(was_empty)
				wake();
		}
	}
}

void ResourceManager::LoadingThread::add_loaded_size(const ManagedResource& entry)
{
	if(entry.state!=ManagedResource::LOADED)
		return;
	MutexLock lock(data_size_mutex);
	loaded_data_size += entry.data_size;
}

std::uint64_t ResourceManager::LoadingThread::get_and_reset_loaded_data_size()
{
	MutexLock lock(data_size_mutex);
	std::uint64_t result = loaded_data_size;
	loaded_data_size = 0;
	return result;
}

bool ResourceManager::LoadingThread::try_remove_resource(ManagedResource& entry)
{
	MutexLock lock(queue_mutex);
	auto i = std::find(async_queue.begin(), async_queue.end(), &entry);
	if(i!=async_queue.end())
	{
		if(i==async_queue.begin())
			return false;
		async_queue.erase(i);
		--size;
		return true;
	}
	if(erase_from(sync_queue, entry))
		--size;
	return true;
}

void ResourceManager::LoadingThread::remove_resource(ManagedResource& entry)
{
	while(!try_remove_resource(entry))
		Time::sleep(Time::TimeDelta(1000));
	// An entry whose last step was already done ends up loaded here; one stopped midway is
	// unloaded.
	entry.finish_loading();
	add_loaded_size(entry);
}

void ResourceManager::LoadingThread::terminate()
{
	if(!done.exchange(true))
	{
		wake();
		join();
	}
	MutexLock lock(queue_mutex);
	// Once the thread has joined, nothing would move the front of async_queue on, and a later
	// remove_resource for that entry would wait for ever if it were still queued.
	async_queue.clear();
	sync_queue.clear();
}

} // namespace GL
} // namespace Qor
