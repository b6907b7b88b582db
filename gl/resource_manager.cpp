/*
 * Decides when resources are loaded and unloaded, with one record for each managed resource.
 * resource_used stamps the record with the current frame and may ask for a load, which
 * load_resource either runs at once or queues. tick then passes queued records to the loading
 * thread, collects finished ones and unloads by age and by total size. A failed load returns its
 * record to NOT_LOADED, from where it can be requested again. The queues hold plain pointers to
 * records, so a record has to leave them before it leaves the map.
 */
#include "gl/resource_manager.h"
#include <algorithm>
#include "core/exceptions.h"
#include "datafile/collection.h"
#include "gl/error.h"
#include "gl/managed_resource.h"
#include "gl/resource_loading_thread.h"
#include "gl/resources/resources.h"

namespace Qor {
namespace GL {

ResourceManager::ManagedResource::ManagedResource(Resource& r):
	resource(&r),
	load_priority(r.get_load_priority())
{ }

void ResourceManager::ManagedResource::start_loading()
{
	io = location.collection->open_raw(location.name);
	if(!io)
		throw resource_load_error(location.name, "open failed");

	Resources* res = dynamic_cast<Resources*>(const_cast<DataFile::Collection*>(location.collection));
	try
	{
		// A loader reads the data's first bytes (an image its signature): errors name the location.
		loader = resource->load(*io, res);
	}
	catch(const std::exception& exc)
	{
		io.reset();
		throw resource_load_error(location.name, exc);
	}
	if(!loader)
	{
		io.reset();
		throw std::logic_error("no loader created");
	}
	state = LOADING;
}

bool ResourceManager::ManagedResource::process(bool sync)
{
	while(true)
	{
		// Tested first because the last step may have run on the other thread, after which the
		// loader has nothing more to do.
		if(state==LOAD_FINISHED)
			return true;
		// The next step belongs to the other thread; false tells the caller to hand the record
		// over.
		if(loader->needs_sync()!=sync)
			return false;
		if(loader->process())
		{
			state = LOAD_FINISHED;
			return true;
		}
	}
}

void ResourceManager::ManagedResource::finish_loading()
{
	finish_loading(state==LOAD_FINISHED);
}

void ResourceManager::ManagedResource::finish_loading(bool success)
{
	// The loader was given the stream by reference, so it goes before the stream does.
	loader.reset();
	io.reset();
	if(success)
	{
		state = LOADED;
		data_size = resource->get_data_size();
		// Walks a copy, so that an observer may add or drop observers from its callback.
		for(ResourceObserver* o: std::vector<ResourceObserver*>(observers))
			o->resource_loaded(*resource);
	}
	else
	{
		resource->unload();
		state = NOT_LOADED;
	}
}

void ResourceManager::ManagedResource::unload()
{
	// data_size keeps its value here, because the callers subtract it from the total after this
	// returns.
	resource->unload();
	state = NOT_LOADED;
	for(ResourceObserver* o: std::vector<ResourceObserver*>(observers))
		o->resource_unloaded(*resource);
}


ResourceManager::ResourceManager():
	thread(std::make_unique<LoadingThread>())
{ }

ResourceManager::~ResourceManager()
{
	// The thread stops first, so that it works on none of the records freed below. Each
	// set_manager call erases its own record, which is what ends the loop.
	thread->terminate();
	while(!resources.empty())
		resources.begin()->second->resource->set_manager(nullptr);
}

ResourceManager::ManagedResource& ResourceManager::find_entry(const Resource& r)
{
	MutexLock lock(map_mutex);
	auto i = resources.find(&r);
	if(i==resources.end())
		throw key_error(static_cast<const void*>(&r));
	// The reference stays usable after the lock is released, because the map holds records by
	// pointer; it ends with remove_resource.
	return *i->second;
}

void ResourceManager::add_resource(Resource& r)
{
	if(r.manager!=this)
		throw invalid_operation("ResourceManager::add_resource");
	MutexLock lock(map_mutex);
	if(resources.count(&r))
		throw key_error(static_cast<const void*>(&r));
	resources.emplace(&r, std::make_unique<ManagedResource>(r));
}

ResourceManager::ManagedResource& ResourceManager::get_managed_resource(const Resource& r)
{
	return find_entry(r);
}

bool ResourceManager::is_resource_loaded(const Resource& r)
{
	return r.managed && r.managed->state==ManagedResource::LOADED;
}

void ResourceManager::remove_resource(Resource& r)
{
	ManagedResource& entry = find_entry(r);
	// The queue or the loading thread may still point to the record, so it is withdrawn from them
	// before the erase below frees it.
	switch(entry.state)
	{
	case ManagedResource::LOAD_QUEUED:
		queue.erase(std::remove(queue.begin(), queue.end(), &entry), queue.end());
		break;
	case ManagedResource::LOADING:
	case ManagedResource::LOAD_FINISHED:
	case ManagedResource::LOAD_ERROR:
		thread->remove_resource(entry);
		break;
	default:;
	}

	for(ResourceObserver* o: std::vector<ResourceObserver*>(entry.observers))
		o->resource_removed(r);

	MutexLock lock(map_mutex);
	resources.erase(&r);
}

void ResourceManager::move_resource(Resource& from, Resource& to)
{
	if(to.manager!=this)
		throw invalid_operation("ResourceManager::move_resource");
	MutexLock lock(map_mutex);
	auto i = resources.find(&from);
	if(i==resources.end() || to.managed!=i->second.get())
		throw invalid_operation("ResourceManager::move_resource");
	// Only the key and the back pointer change. The record keeps its address, so pointers to it in
	// the queues and in the resource stay valid.
	std::unique_ptr<ManagedResource> entry = std::move(i->second);
	resources.erase(i);
	entry->resource = &to;
	resources[&to] = std::move(entry);
}

void ResourceManager::set_resource_location(Resource& r, const ResourceLocation& loc)
{
	{
		MutexLock lock(map_mutex);
		auto i = resources.find(&r);
		if(i==resources.end())
			throw key_error(static_cast<const void*>(&r));
		i->second->location = loc;
	}
	// Done after the lock's scope has ended, since load_resource locks the map again through
	// find_entry.
	if(policy==LOAD_IMMEDIATELY)
		load_resource(r);
}

void ResourceManager::set_resource_location(Resource& r, DataFile::Collection& c, const std::string& name)
{
	set_resource_location(r, ResourceLocation(c, name));
}

const ResourceManager::ResourceLocation* ResourceManager::get_resource_location(const Resource& r)
{
	const ManagedResource& entry = find_entry(r);
	return entry.location.collection ? &entry.location : nullptr;
}

void ResourceManager::load_resource(Resource& r)
{
	ManagedResource& entry = find_entry(r);
	if(!entry.location.collection)
		throw std::runtime_error("no location");
	if(entry.state!=ManagedResource::NOT_LOADED)
		return;

	if(async_loads)
	{
		entry.state = ManagedResource::LOAD_QUEUED;
		// The place is before the first record with a greater priority value: among 0, 1, 2 a new
		// 1 lands behind the old 1.
		auto i = std::find_if(queue.begin(), queue.end(),
			[&entry](const ManagedResource* e){ return e->load_priority>entry.load_priority; });
		queue.insert(i, &entry);
		return;
	}

	// A failure in here leaves the state at NOT_LOADED, so it needs no undoing; the steps after it
	// do.
	entry.start_loading();
	try
	{
		while(!entry.loader->process()) ;
	}
	catch(const std::exception& exc)
	{
		// Leave nothing half-loaded; the next use tries again.  The data has no other name than its location.
		entry.finish_loading(false);
		throw resource_load_error(entry.location.name, exc);
	}
	catch(...)
	{
		entry.finish_loading(false);
		throw;
	}
	entry.finish_loading(true);
	total_data_size += entry.data_size;
}

void ResourceManager::resource_used(const Resource& r)
{
	ManagedResource* entry = r.managed;
	if(!entry)
		return;
	if(entry->state==ManagedResource::NOT_LOADED && policy!=LOAD_MANUALLY)
		load_resource(*entry->resource);
	entry->last_used = frame;
	// Plans the first tick at which this use is too old: used in frame 100 with 30 frames allowed,
	// that is 131, when the threshold of 101 first exceeds 100.
	if(max_retain_frames && !next_unload)
		next_unload = frame+max_retain_frames+1;
}

void ResourceManager::observe_resource(const Resource& r, ResourceObserver& o)
{
	ManagedResource& entry = find_entry(r);
	if(std::find(entry.observers.begin(), entry.observers.end(), &o)==entry.observers.end())
		entry.observers.push_back(&o);
}

void ResourceManager::unobserve_resource(const Resource& r, ResourceObserver& o)
{
	ManagedResource& entry = find_entry(r);
	entry.observers.erase(std::remove(entry.observers.begin(), entry.observers.end(), &o), entry.observers.end());
}

void ResourceManager::tick()
{
	std::uint32_t due = next_unload;
	++frame;

	if(thread->process_sync_queue())
	{
		total_data_size += thread->get_and_reset_loaded_data_size();
		if(thread->get_size()<thread->get_capacity() && !queue.empty())
			dispatch_work();
	}
	else
	{
		if(thread->get_size()<thread->get_capacity() && !queue.empty())
			dispatch_work();
		if(frame<due)
			return;
	}

	// Reached when a load has finished, since the total may now exceed the limit, or when the
	// planned age check is due.
	MutexLock lock(map_mutex);
	if(max_retain_frames && frame>=next_unload)
	{
		unload_by_age();
		std::uint32_t oldest = frame;
		for(const auto& kv: resources)
			if(kv.second->state==ManagedResource::LOADED)
				oldest = std::min(oldest, kv.second->last_used);
		// With the oldest use in frame 110 and 30 frames allowed, the next check comes at 140.
		// Zero lets the next resource_used plan one.
		next_unload = (oldest<frame ? oldest+max_retain_frames : 0);
	}
	if(size_limit)
		unload_by_size();
}

// The queue must hold something, as its front is read unchecked; tick tests that before both
// calls.
void ResourceManager::dispatch_work()
{
	std::sort(queue.begin(), queue.end(),
		[](const ManagedResource* a, const ManagedResource* b){ return a->last_used>b->last_used; });

	// The latest use stands first, so if that is stale, all are. With 30 frames allowed, at frame
	// 100 a latest use in frame 69 drops the whole queue, while 70 keeps it. Dropped records can
	// be requested again.
	if(queue.front()->last_used+min_retain_frames<frame)
	{
		for(ManagedResource* e: queue)
			e->state = ManagedResource::NOT_LOADED;
		queue.clear();
		return;
	}

	while(thread->get_size()<thread->get_capacity() && !queue.empty())
	{
		ManagedResource* entry = queue.front();
		queue.pop_front();
		try
		{
			thread->add_resource(*entry);
		}
		catch(...)
		{
			// Out of the queue and not with the thread: the next use must be able to try again.
			entry->loader.reset();
			entry->io.reset();
			entry->state = ManagedResource::NOT_LOADED;
			throw;
		}
	}
}

// At frame 100 a window of 30 gives 70. At frame 10 the plain unsigned subtraction would wrap to a
// huge number and make every record look old.
std::uint32_t ResourceManager::retain_threshold(std::uint32_t window) const
{
	// In the first frames nothing can be older than the window.
	return frame>window ? frame-window : 0;
}

void ResourceManager::unload_by_age()
{
	std::uint32_t threshold = retain_threshold(max_retain_frames);
	for(auto& kv: resources)
	{
		ManagedResource& e = *kv.second;
		if(e.state==ManagedResource::LOADED && e.last_used<threshold)
		{
			e.unload();
			total_data_size -= e.data_size;
		}
	}
}

void ResourceManager::unload_by_size()
{
	std::uint32_t threshold = retain_threshold(min_retain_frames);
	// Each pass unloads one record, which is then no longer LOADED and cannot be chosen again. The
	// loop ends at the limit, or earlier when the remaining records were used too recently, even
	// if the total is still above it.
	while(total_data_size>size_limit)
	{
		ManagedResource* best = nullptr;
		std::uint64_t best_weight = 0;
		for(auto& kv: resources)
		{
			ManagedResource& e = *kv.second;
			if(e.state!=ManagedResource::LOADED || e.last_used>=threshold)
				continue;
			// Age times size: 1 MB unused for 100 frames outweighs 4 MB unused for 10. The age is
			// widened first, so the product is not cut to 32 bits.
			std::uint64_t weight = std::uint64_t(frame-e.last_used)*e.data_size;
			if(!best || weight>best_weight)
			{
				best = &e;
				best_weight = weight;
			}
		}
		if(!best)
			return;
		best->unload();
		total_data_size -= best->data_size;
	}
}

} // namespace GL
} // namespace Qor
